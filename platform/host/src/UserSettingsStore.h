#pragma once

#include <QString>

class JSONConfigurationObject;

// The user-settings document, loaded and saved whole.
class UserSettingsStore
{
public:
    explicit UserSettingsStore(const QString& path);

    const QString& path() const { return m_path; }
    // Where a document that could not be saved is kept for the next start.
    QString keptPath() const;

    struct LoadResult
    {
        QString error;        // empty: loaded, or no document yet
        QString keptAside;    // where a refused document was moved or copied
        QString restoredFrom; // the kept document that was loaded instead
        // A refused document that could be kept nowhere: it must not be
        // saved over; why no copy could be made.
        QString notKeptReason;
    };
    // Loads the document into the tree: the one kept at a failed save when
    // there is one, else the document itself. A document that does not load
    // is moved aside, or, where its folder does not allow that, copied into
    // the user's state folder; the tree keeps its defaults. It is never
    // overwritten before a copy of it exists elsewhere.
    LoadResult load(JSONConfigurationObject& root) const;

    struct SaveResult
    {
        QString error;  // empty: saved; else the file and the system's reason
        QString keptAs; // where the document was kept instead, if anywhere
    };
    // Replaces the document; the previous one stays whole when that fails,
    // and the new one is then kept beside it.
    SaveResult save(const JSONConfigurationObject& root) const;

private:
    // Where the refused document is now kept; empty with `reason` when it
    // could be neither moved aside nor copied.
    QString keepAside(const QString& path, QString& reason) const;
    QString moveAside(const QString& path) const;
    QString copyElsewhere(const QString& path, QString& reason) const;

    QString m_path;
};
