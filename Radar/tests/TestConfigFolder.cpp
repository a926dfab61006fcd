// The folder the configuration dialogs of every mode open in, from what the
// user settings hold, and the folder they keep after a file was chosen.

#include <Radar/Common/RadarConfigFolder.h>

#include "QtPrinting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(RadarConfigFolder, EveryStoredFormLeadsToTheFolderOfTheLastFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir::cleanPath(dir.path());
    const QString file = folder + QStringLiteral("/ZR4310_Settings.json");
    QFile(file).open(QIODevice::WriteOnly);
    const QUrl expected = QUrl::fromLocalFile(folder);

    const struct
    {
        QString stored;
        QUrl folder;
    } cases[] = {
        {folder, expected},
        {folder + QStringLiteral("/"), expected},
        {file, expected},
        {QUrl::fromLocalFile(folder).toString(), expected},
        {QUrl::fromLocalFile(file).toString(), expected},
        // A file that was removed since still names its folder.
        {folder + QStringLiteral("/gone.json"), expected},
        {QString(), QUrl()},
        {folder + QStringLiteral("/no/such/place/x.json"), QUrl()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RadarConfigFolder::dialogFolder(c.stored), c.folder) << c.stored.toStdString();

    // What is stored after a choice is the plain folder, whichever form the
    // dialog gave, and it leads back to the same folder.
    for (const QUrl& chosen : {QUrl::fromLocalFile(file), QUrl(file)})
    {
        const QString stored = RadarConfigFolder::folderOf(chosen);
        EXPECT_EQ(stored, folder) << chosen.toString().toStdString();
        EXPECT_EQ(RadarConfigFolder::dialogFolder(stored), expected);
    }
    EXPECT_EQ(RadarConfigFolder::folderOf(QUrl()), QString());
}
