#pragma once

#include <QString>

class JSONConfigurationObject;

// The user-settings document, loaded and saved whole.
class UserSettingsStore
{
public:
    explicit UserSettingsStore(const QString& path);

    const QString& path() const { return m_path; }

    struct LoadResult
    {
        QString error;    // empty: loaded, or no document yet
        QString keptAside; // where a refused document was moved
    };
    // Loads the document into the tree. A document that does not load is
    // moved aside (never overwritten) and the tree keeps its defaults.
    LoadResult load(JSONConfigurationObject& root) const;
    bool save(const JSONConfigurationObject& root) const;

private:
    QString m_path;
};
