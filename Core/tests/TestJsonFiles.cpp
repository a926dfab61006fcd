/*
 * Saves trees of JSON nodes to real files and loads them back, checking the bytes, the error texts
 * and the settings behind the tree. A tree from sceneTree() works on the settings object it was
 * given, so a round trip saves from one object and loads through a second tree into a fresh one.
 * Both load methods return an empty string on success and the error otherwise, and setterCalls
 * shows whether a load assigned anything. The version probe reads the json_version record alone,
 * whatever the state of the configuration beside it.
 */
#include "JsonTestTree.h"

#include <Core/JSONVersion.h>
#include <Core/RegularFile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Returns void because ASSERT_ macros need a void function; a failure here marks the test as
// failed but the caller goes on. WriteOnly truncates, so one path can be reused: "42" written
// after "device_config = 1" leaves two bytes, not "42vice_config = 1".
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened looks like an empty one, so it shows up as a failed check on the
// bytes.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A saved configuration: the version record beside the configuration's nodes.
std::unique_ptr<JSONConfigurationObject> versionedTree(JSONVersion& version, SceneSettings& s)
{
    // The nodes work on `version` and `s` themselves, so both must outlive the returned tree.
    auto root = sceneTree(s);
    root->addChild(version.toJsonNode());
    return root;
}

// GoogleTest builds a new fixture for each test, so each has an empty folder of its own, removed
// with its contents afterwards, and file names can repeat between tests.
class JsonFiles : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};
} // namespace

TEST_F(JsonFiles, SavedFileReadsBackWithSortedIndentedMembers)
{
    SceneSettings saved;
    saved.txPowerLevel = 12;
    saved.name = "front";
    saved.gain = 0.1f;
    // Needs more than 32 bits: cut to 32 it would come back as 370458624.
    saved.big = 60500000768ull;
    saved.rx = {1, 3};
    JSONVersion version("ZR4310", "1.0");
    ASSERT_TRUE(versionedTree(version, saved)->saveToFile(path("config.json")));

    const QByteArray bytes = readFile(path("config.json"));
    EXPECT_TRUE(bytes.startsWith("{\n    \"device_config\": {\n"));
    EXPECT_TRUE(bytes.endsWith("}\n"));
    // Keys sorted whatever the node order: device_config before json_version,
    // and within the scene "big" first although it was added last.
    EXPECT_LT(bytes.indexOf("\"device_config\""), bytes.indexOf("\"json_version\""));
    EXPECT_LT(bytes.indexOf("\"big\""), bytes.indexOf("\"tx_power_level\""));
    // The float is widened to a double for writing, which shows the value 0.1f really holds.
    // Narrowing it on load gives the same float, so the check further down can compare exactly.
    EXPECT_TRUE(bytes.contains("\"gain\": 0.10000000149011612"));
    EXPECT_TRUE(bytes.contains("\"big\": 60500000768,"));
    // Four spaces a level: the elements stand at 12, and the closing bracket at 8 with its key.
    EXPECT_TRUE(bytes.contains("\"rx\": [\n            1,\n            3\n        ]"));

    SceneSettings loaded;
    JSONVersion readVersion;
    EXPECT_EQ(versionedTree(readVersion, loaded)->loadFromFile(path("config.json")), QString());
    EXPECT_EQ(loaded.txPowerLevel, 12);
    EXPECT_EQ(loaded.name, QStringLiteral("front"));
    EXPECT_EQ(loaded.gain, 0.1f);
    EXPECT_EQ(loaded.big, 60500000768ull);
    EXPECT_EQ(loaded.rx, (QVector<int>{1, 3}));
    EXPECT_EQ(readVersion.type(), QStringLiteral("ZR4310"));
    EXPECT_EQ(readVersion.version(), QStringLiteral("1.0"));
}

// The file is replaced as a whole: a reader of the old file still sees it
// complete, and a failed save leaves the old file as it was.
TEST_F(JsonFiles, SavingReplacesTheFileAtomically)
{
    SceneSettings s;
    s.name = "old";
    auto root = sceneTree(s);
    ASSERT_TRUE(root->saveToFile(path("config.json")));
    const QByteArray oldBytes = readFile(path("config.json"));

    // Opened before the second save and read after it. The open handle stays with the replaced
    // file, while a save that rewrote the file in place would show the new bytes here.
    QFile reader(path("config.json"));
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    // The tree reads `s` at the time of the save, so the same root now writes the new name.
    s.name = "new";
    ASSERT_TRUE(root->saveToFile(path("config.json")));
    EXPECT_EQ(reader.readAll(), oldBytes);
    EXPECT_TRUE(readFile(path("config.json")).contains("\"new\""));

    // A folder in the way of the file: the save fails and leaves no litter.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.json"));
    EXPECT_FALSE(root->saveToFile(path("taken.json")));
    // QDir::Files leaves out the folder taken.json itself, so just the earlier save is listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"config.json"});
}

TEST_F(JsonFiles, SavingIntoAMissingFolderFails)
{
    SceneSettings s;
    // The save does not create the folder; it reports failure.
    EXPECT_FALSE(sceneTree(s)->saveToFile(path("missing/config.json")));
}

TEST_F(JsonFiles, UnreadableOrMalformedFilesAssignNothing)
{
    struct Case
    {
        const char* label;
        QByteArray bytes;
        QString expected;
    };
    // Each text is a fixed prefix and the parser's own message. In the UTF-8 case 0xC3 announces a
    // two-byte character, and 0x28 cannot be its second byte.
    const Case cases[] = {
        {"empty file", "", "JSON parser error: illegal value"},
        {"not JSON", "device_config = 1", "JSON parser error: illegal value"},
        {"scalar top level", "42", "JSON parser error: illegal value"},
        {"trailing garbage", "{} x", "JSON parser error: garbage at the end of the document"},
        {"invalid UTF-8", "{\"device_config\": \"\xc3\x28\"}", "JSON parser error: invalid UTF8 string"},
        {"truncated", "{\"device_config\": {\"fmcw_scene\": {", "JSON parser error: unterminated object"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        writeFile(path("bad.json"), c.bytes);
        SceneSettings s;
        EXPECT_EQ(sceneTree(s)->loadFromFile(path("bad.json")), c.expected);
        // A syntax error anywhere in the file is found before the first setter runs.
        EXPECT_EQ(s.setterCalls, 0);
    }
    SceneSettings s;
    // A missing file and a folder give this bare message; files refused for their kind or size add
    // the path and the reason.
    EXPECT_EQ(sceneTree(s)->loadFromFile(path("absent.json")), QStringLiteral("Cannot open file"));
    EXPECT_EQ(sceneTree(s)->loadFromFile(dir.path()), QStringLiteral("Cannot open file"));
}

TEST_F(JsonFiles, OnlyRegularFilesOfASaneSizeAreRead)
{
    // A FIFO would block the reader for ever, a link to a device never end.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo.json")).constData(), 0600), 0);
    // The link itself is harmless to inspect, so the check has to judge what it points to.
    ASSERT_TRUE(QFile::link("/dev/zero", path("zero.json")));
    QFile big(path("big.json"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the cap, the smallest size that must be refused.
    ASSERT_TRUE(big.resize(RegularFile::kSettingsFileCap + 1)); // sparse
    big.close();
    struct Case
    {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {{"fifo.json", "is not a regular file"},
                          {"zero.json", "is not a regular file"},
                          {"big.json", "more than the"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SceneSettings s;
        const QString error = sceneTree(s)->loadFromFile(path(c.name));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open file: ") + path(c.name)))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        // The version probe opens files by a path of its own into the class, so it has to refuse
        // the same ones.
        JSONVersion version;
        EXPECT_FALSE(JSONConfigurationObject().loadVersionFromFile(path(c.name), version).isEmpty());
        EXPECT_EQ(s.setterCalls, 0);
    }
}

TEST_F(JsonFiles, VersionRecordIsProbedWithoutTouchingTheConfiguration)
{
    struct Case
    {
        const char* label;
        QByteArray bytes;
        QString expected;
    };
    // The version is checked before the type: an empty record lacks both, and the error names the
    // version.
    const Case cases[] = {
        {"no record", R"({"device_config": {}})", "Mandatory field json_version is missing"},
        {"record is a string", R"({"json_version": "1.0"})", "Field json_version is not an JSON object"},
        {"empty record", R"({"json_version": {}})", "Mandatory field json_version.version is missing"},
        {"version is a number", R"({"json_version": {"version": 1, "type": "x"}})",
         "Field json_version.version type error: String expected"},
        {"type missing", R"({"json_version": {"version": "1.0"}})",
         "Mandatory field json_version.type is missing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        writeFile(path("v.json"), c.bytes);
        // Marker values that show an assignment. The record with a numeric version has a valid
        // type "x", yet the type must still be "keep" afterwards.
        JSONVersion version("keep", "keep");
        JSONConfigurationObject root;
        EXPECT_EQ(root.loadVersionFromFile(path("v.json"), version), c.expected);
        EXPECT_EQ(version.type(), QStringLiteral("keep"));
    }

    // Any two strings pass; the rest of the file may be invalid for the tree.
    writeFile(path("v.json"), R"({"json_version": {"version": "9", "type": "any"}, "device_config": 5})");
    SceneSettings s;
    auto root = sceneTree(s);
    JSONVersion version;
    EXPECT_EQ(root->loadVersionFromFile(path("v.json"), version), QString());
    EXPECT_EQ(version.type(), QStringLiteral("any"));
    EXPECT_EQ(version.version(), QStringLiteral("9"));
    EXPECT_EQ(s.setterCalls, 0);
    // The same file that passed the probe fails as a configuration, because 5 is not an object.
    EXPECT_EQ(root->loadFromFile(path("v.json")),
              QStringLiteral("Field device_config is not an JSON object"));
    EXPECT_EQ(s.setterCalls, 0);

    JSONConfigurationObject plain;
    EXPECT_EQ(plain.loadVersionFromFile(path("absent.json"), version), QStringLiteral("Cannot open file"));
}

TEST(JsonVersion, CheckComparesTypeFirstAndExactly)
{
    const JSONVersion version("ZR4310", "1.0");
    EXPECT_EQ(version.checkVersion("ZR4310", "1.0"), QString());
    // Both differ here and the type is the one reported. The next two checks show that case counts
    // and that "1.0.0" is not taken as equal to "1.0".
    EXPECT_EQ(version.checkVersion("ZR4330", "2.0"), QStringLiteral("Invalid json type"));
    EXPECT_EQ(version.checkVersion("zr4310", "1.0"), QStringLiteral("Invalid json type"));
    EXPECT_EQ(version.checkVersion("ZR4310", "1.0.0"), QStringLiteral("Invalid json version"));
}
