/*
 * Checks that a configuration file is loaded only if its type, version and values are accepted,
 * and that a refused one leaves the bound value alone. The fixture writes JSON into a temporary
 * folder and builds a tree bound to m_value; the tests load the file into that tree and compare
 * the returned error text, where an empty string means success.
 */
#include <Radar/Common/Config/RadarConfigurationBase.h>

#include <Core/JSONConfigurationObject.h>
#include <Core/JSONConfigurationValue.h>

#include "QtPrinting.h"
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
class RadarConfigurationLoader : public ::testing::Test
{
protected:
    // The counter gives each call a file of its own. The file is closed on return, so the loader
    // sees the whole content.
    QString file(const QByteArray& content)
    {
        const QString path = m_dir.filePath(QStringLiteral("config%1.json").arg(++m_count));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }

    // A root with one bound member "value" that must not exceed 100.
    std::unique_ptr<JSONConfigurationObject> root()
    {
        // The callbacks capture the fixture, so the tree must not outlive it. An empty string from
        // the last callback accepts the value.
        auto tree = std::make_unique<JSONConfigurationObject>();
        tree->addChild(std::make_unique<JSONConfigurationValue<int>>(
            QStringLiteral("value"), [this](const int& v) { m_value = v; }, [this] { return m_value; },
            [](const int& v) { return v > 100 ? QStringLiteral("Invalid value: %1").arg(v) : QString(); }));
        return tree;
    }

    QTemporaryDir m_dir;
    int m_count = 0;
    // None of the test files contains -1, so finding it afterwards proves that nothing was
    // written.
    int m_value = -1;
    RadarConfigurationBase m_loader;
    // CW has no entry, which the last test relies on.
    const QMap<QString, QString> m_versions{{QStringLiteral("ZR4310"), QStringLiteral("1.0")},
                                            {QStringLiteral("ZR4330"), QStringLiteral("2.0")}};
};
} // namespace

TEST_F(RadarConfigurationLoader, AcceptedTypeAndVersionLoads)
{
    const QString path = file(R"({"json_version": {"type": "ZR4330", "version": "2.0"}, "value": 42})");
    auto tree = root();
    EXPECT_EQ(m_loader.loadTypedConfigurationFile(path, {"ZR4310", "ZR4330"}, *tree, m_versions), QString());
    EXPECT_EQ(m_value, 42);
}

TEST_F(RadarConfigurationLoader, RefusedFilesChangeNothing)
{
    // The valid types appear in the order of the list passed in, with versions from the map; %1
    // takes the type and version found in the file.
    const QString mismatch =
        QStringLiteral("JSON type does not match.\nValid:\nZR4310 v1.0\nZR4330 v2.0\nActual:\n%1\n");
    struct Case
    {
        QByteArray content;
        QString error;
    };
    // The value 1 would be accepted on its own, so those cases fail because of the header or
    // broken JSON. Only 101 gets as far as the limit of 100.
    const std::vector<Case> cases{
        {R"({"json_version": {"type": "ZR4330", "version": "1.0"}, "value": 1})",
         mismatch.arg("ZR4330 v1.0")},
        {R"({"json_version": {"type": "CW", "version": "1.0"}, "value": 1})", mismatch.arg("CW v1.0")},
        {R"({"value": 1})", "Mandatory field json_version is missing"},
        {R"({"json_version": {"type": "ZR4310", "version": 1}, "value": 1})",
         "Field json_version.version type error: String expected"},
        {R"({"json_version": {"type": "ZR4310", "vers)", "JSON parser error: "},
        {R"({"json_version": {"type": "ZR4310", "version": "1.0"}, "value": 101})",
         "Field value validation error: Invalid value: 101"},
        {"", "JSON parser error: "},
    };
    for (const Case& c : cases)
    {
        auto tree = root();
        const QString error =
            m_loader.loadTypedConfigurationFile(file(c.content), {"ZR4310", "ZR4330"}, *tree, m_versions);
        // An expected text ending in a colon and a space is only a prefix, since the parser's own
        // wording follows it.
        if (c.error.endsWith(QLatin1String(": ")))
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        else
            EXPECT_EQ(error, c.error);
        EXPECT_EQ(m_value, -1) << c.content.toStdString();
    }
    auto tree = root();
    EXPECT_EQ(
        m_loader.loadTypedConfigurationFile(m_dir.filePath("missing.json"), {"ZR4310"}, *tree, m_versions),
        QStringLiteral("Cannot open file"));
}

TEST_F(RadarConfigurationLoader, EmptyTypeListAndMissingVersions)
{
    const QString path = file(R"({"json_version": {"type": "CW", "version": ""}, "value": 5})");
    auto tree = root();
    // An empty list accepts no type at all, so nothing stands between Valid and Actual.
    EXPECT_EQ(m_loader.loadTypedConfigurationFile(path, {}, *tree, m_versions),
              QStringLiteral("JSON type does not match.\nValid:\nActual:\nCW v\n"));
    // A type missing from the map requires the empty version.
    EXPECT_EQ(m_loader.loadTypedConfigurationFile(path, {"ZR4310", "CW"}, *tree, m_versions), QString());
    // The value comes from the second call, as the first was refused.
    EXPECT_EQ(m_value, 5);
}
