/*
 * Exercises a tree of JSON nodes that checks a document, assigns it to bound C++ variables and
 * writes those variables back. The tests build the tree with sceneTree over a SceneSettings, or
 * with boundValue over local variables, and hand it bytes through parseJson, which returns an
 * empty text on success and an error with a dotted path otherwise. Checking the tree is finished
 * before the first assignment, so a refusal leaves the bound variables alone. Writing goes the
 * other way, from the current values into a QJsonObject that may already hold members. Bound
 * variables are declared before their root, so they outlive the nodes that use them.
 */
#include "JsonTestTree.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Comparing values alone would miss a setter that stored the default again, so the call counter is
// checked too. The counter also covers the members that are not compared here.
void expectUntouched(const SceneSettings& s)
{
    const SceneSettings fresh;
    EXPECT_EQ(s.setterCalls, 0);
    EXPECT_EQ(s.txPowerLevel, fresh.txPowerLevel);
    EXPECT_EQ(s.name, fresh.name);
    EXPECT_EQ(s.rx, fresh.rx);
}

// One row of the table of refused documents. The label only tells the rows apart in a failure
// report, while expected is the complete error text, path included.
struct RefusedCase
{
    const char* label;
    QJsonObject document;
    QString expected;
};

// QJsonObject drops a key that is given an undefined value, which is not the same as null: a null
// gain below is a type error, whereas a member set to this value is reported as missing.
const QJsonValue absent = QJsonValue(QJsonValue::Undefined);
} // namespace

TEST(JsonNodes, ValidDocumentAssignsEveryMember)
{
    SceneSettings s;
    auto root = sceneTree(s);
    ASSERT_EQ(root->parseJson(toBytes(validSceneDocument())), QString());
    EXPECT_EQ(s.txPowerLevel, 31);
    EXPECT_EQ(s.name, QStringLiteral("scene A"));
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.gain, 0.5f);
    EXPECT_EQ(s.count, 4000000000u);
    EXPECT_EQ(s.port, 65535);
    EXPECT_EQ(s.level, 255);
    EXPECT_EQ(s.big, 60500000768ull);
    EXPECT_EQ(s.rx, (QVector<int>{1, 2, 3}));
    EXPECT_EQ(s.weights, (QVector<float>{0.25f, -1.5f}));
    // Ten members are compared above, so a count of ten means one setter call for each and no
    // second assignment.
    EXPECT_EQ(s.setterCalls, 10);
}

// Every refused document names the first faulty member and assigns nothing
// anywhere in the tree.
TEST(JsonNodes, RefusedDocumentsReportTheFirstErrorAndAssignNothing)
{
    // The range rows sit just past a limit where they can: 256 for unsigned char, 2147483648 for
    // int, 4294967296 for unsigned int. A port of -1 would wrap to 65535 if it were merely cast,
    // and 1e39 is above the largest float, about 3.4e38. Errors within an array name the array and
    // not the element: the third entry of rx is the wrong one, yet the path stops at
    // device_config.rx.
    const RefusedCase cases[] = {
        {"missing nested member", withSceneMember("tx_power_level", absent),
         "Mandatory field device_config.fmcw_scene.tx_power_level is missing"},
        {"string for int", withSceneMember("tx_power_level", "5"),
         "Field device_config.fmcw_scene.tx_power_level type error: Integer expected"},
        {"number for bool", withSceneMember("enabled", 1),
         "Field device_config.fmcw_scene.enabled type error: Boolean expected"},
        {"number for string", withSceneMember("name", 3),
         "Field device_config.fmcw_scene.name type error: String expected"},
        {"null for float", withSceneMember("gain", QJsonValue::Null),
         "Field device_config.fmcw_scene.gain type error: Float expected"},
        {"validator refuses", withSceneMember("tx_power_level", 40),
         "Field device_config.fmcw_scene.tx_power_level validation error: Value 40 not in expected range: [0 "
         "- 31]"},
        {"object is a number", withDeviceMember("fmcw_scene", 3),
         "Field device_config.fmcw_scene is not an JSON object"},
        {"array is an object", withDeviceMember("rx", QJsonObject()),
         "Field device_config.rx is not an JSON array"},
        {"third element a string", withDeviceMember("rx", QJsonArray{1, 2, "x"}),
         "Field device_config.rx type error: Integer expected"},
        {"array validator", withDeviceMember("rx", QJsonArray()),
         "Field device_config.rx validation error: Array length must be in range [1-3]"},
        {"float element a bool", withDeviceMember("weights", QJsonArray{1.0, true}),
         "Field device_config.weights type error: Float expected"},
        {"missing root object", QJsonObject{{"other", 1}}, "Mandatory field device_config is missing"},
        // Numbers outside the member type's range are refused, not wrapped.
        {"unsigned char above 255", withSceneMember("level", 256),
         "Field device_config.fmcw_scene.level type error: Integer expected"},
        {"unsigned short negative", withSceneMember("port", -1),
         "Field device_config.fmcw_scene.port type error: Integer expected"},
        {"unsigned int above 2^32-1", withSceneMember("count", 4294967296.0),
         "Field device_config.fmcw_scene.count type error: Integer expected"},
        {"unsigned int negative", withSceneMember("count", -1),
         "Field device_config.fmcw_scene.count type error: Integer expected"},
        {"unsigned 64-bit negative", withSceneMember("big", -1),
         "Field device_config.fmcw_scene.big type error: Integer expected"},
        {"unsigned 64-bit above 2^64", withSceneMember("big", 1e20),
         "Field device_config.fmcw_scene.big type error: Integer expected"},
        {"int above 2^31-1", withSceneMember("tx_power_level", 2147483648.0),
         "Field device_config.fmcw_scene.tx_power_level type error: Integer expected"},
        {"float beyond single precision", withSceneMember("gain", 1e39),
         "Field device_config.fmcw_scene.gain type error: Float expected"},
        {"int element out of range", withDeviceMember("rx", QJsonArray{1, 1e10}),
         "Field device_config.rx type error: Integer expected"},
    };
    for (const RefusedCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // New settings and a new tree per row keep the counter at zero and stop one row from
        // influencing the next.
        SceneSettings s;
        auto root = sceneTree(s);
        EXPECT_EQ(root->parseJson(toBytes(c.document)), c.expected);
        expectUntouched(s);
    }
}

// The document ends up with three faults: port is a string, big is missing and rx is not an array.
// The port error wins because the scene is descended into before its sibling rx is looked at, and
// because port comes before big within the scene. A missing member therefore gets no priority over
// a type error found earlier.
TEST(JsonNodes, ErrorsAreReportedInDepthFirstChildOrder)
{
    SceneSettings s;
    auto root = sceneTree(s);
    QJsonObject document = withSceneMember("port", "x");
    // toObject returns a copy, so each edited level has to be stored back into its parent, or the
    // change would be lost.
    QJsonObject device = document["device_config"].toObject();
    device["rx"] = "not an array";
    document["device_config"] = device;
    // Also break a member that comes later within the scene.
    QJsonObject scene = device["fmcw_scene"].toObject();
    scene.remove("big");
    device["fmcw_scene"] = scene;
    document["device_config"] = device;
    EXPECT_EQ(root->parseJson(toBytes(document)),
              QStringLiteral("Field device_config.fmcw_scene.port type error: Integer expected"));
}

// One conversion serves both passes: what is checked is what is stored.
TEST(JsonNodes, IntegerMembersTakeNumbersTruncatedTowardZero)
{
    struct Case
    {
        double json;
        int stored;
    };
    // The case 31.99 shows that the validator gets the converted number: 31 is within the range -5
    // to 31, while 31.99 itself would be refused. Rounding down would turn -2.7 into -3 and -0.5
    // into -1 instead of -2 and 0.
    for (const Case c : {Case{2.7, 2}, Case{-2.7, -2}, Case{31.99, 31}, Case{-0.5, 0}})
    {
        SCOPED_TRACE(c.json);
        // 1000 is outside the permitted range and equals none of the expected results, so a
        // skipped assignment cannot pass unnoticed.
        int value = 1000;
        int calls = 0;
        JSONConfigurationObject root;
        root.addChild(boundValue<int>("v", value, calls, [](const int& v) { return rangeCheck(v, -5, 31); }));
        EXPECT_EQ(root.parseJson(toBytes(QJsonObject{{"v", c.json}})), QString());
        EXPECT_EQ(value, c.stored);
    }
}

// Beyond 2^53 a member holds the nearest double, and what is written reads
// back as the same value; the largest value survives as well.
TEST(JsonNodes, Unsigned64BitMembersKeepTheirWholeRange)
{
    struct Case
    {
        QByteArray json;
        unsigned long long stored;
    };
    // 9223372036854775807 is 2^63-1, which a double cannot hold, so 2^63 is stored, one more than
    // was written. 18446744073709551615 likewise rounds to 2^64, one past the largest value, and
    // is clamped to that largest value instead of being refused. Clearly larger numbers such as
    // 1e20 are still refused, as the table of refused documents shows.
    const Case cases[] = {
        {"{\"v\": 9007199254740992}", 9007199254740992ull},
        {"{\"v\": 9223372036854775807}", 9223372036854775808ull},
        {"{\"v\": 1.8446744073709552e19}", std::numeric_limits<unsigned long long>::max()},
        {"{\"v\": 18446744073709551615}", std::numeric_limits<unsigned long long>::max()},
        {"{\"v\": 0}", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json.constData());
        // Starts at 1 because 0 is among the expected results and would otherwise match without
        // any assignment.
        unsigned long long value = 1;
        int calls = 0;
        JSONConfigurationObject root;
        root.addChild(boundValue<unsigned long long>("v", value, calls));
        ASSERT_EQ(root.parseJson(c.json), QString());
        EXPECT_EQ(value, c.stored);

        QJsonObject written;
        root.writeChildrenToJson(written);
        // Resetting the variable makes the second parse prove itself; without this the comparison
        // would pass on the value left by the first.
        value = 1;
        EXPECT_EQ(root.parseJson(QJsonDocument(written).toJson()), QString());
        EXPECT_EQ(value, c.stored);
    }
}

// With no child to look for, nothing can be missing or mistyped, so even a document whose top
// level is an array gives the empty success text.
TEST(JsonNodes, RootWithoutChildrenAcceptsAnyDocument)
{
    JSONConfigurationObject root;
    EXPECT_EQ(root.parseJson("{\"anything\": [1, {\"x\": null}]}"), QString());
    EXPECT_EQ(root.parseJson("[1, 2]"), QString());
}

// The element inside the array does hold device_config, but array elements are not searched, so
// the first mandatory child counts as missing.
TEST(JsonNodes, TopLevelArrayCountsAsEmptyObject)
{
    SceneSettings s;
    auto root = sceneTree(s);
    EXPECT_EQ(root->parseJson("[{\"device_config\": {}}]"),
              QStringLiteral("Mandatory field device_config is missing"));
    expectUntouched(s);
}

TEST(JsonNodes, WritingTwiceReplacesValuesMergesObjectsAndKeepsUnknownMembers)
{
    SceneSettings s;
    s.txPowerLevel = 3;
    auto root = sceneTree(s);
    // One foreign member at the top and one inside device_config, so that merging is checked at
    // both levels. Replacing the nested object as a whole would lose vendor.
    QJsonObject target{{"extra", "kept"}, {"device_config", QJsonObject{{"vendor", "kept too"}}}};
    root->writeChildrenToJson(target);
    // Nodes read the bound variable at the time of writing, so the same tree gives 3 on the first
    // write and 4 on the second.
    s.txPowerLevel = 4;
    root->writeChildrenToJson(target);

    EXPECT_EQ(target["extra"].toString(), QStringLiteral("kept"));
    const QJsonObject device = target["device_config"].toObject();
    EXPECT_EQ(device["vendor"].toString(), QStringLiteral("kept too"));
    EXPECT_EQ(device["fmcw_scene"].toObject()["tx_power_level"].toInt(), 4);
    // Arrays are replaced, not merged as objects are: appending on the second write would have
    // left two entries here.
    EXPECT_EQ(device["rx"].toArray(), (QJsonArray{9}));
    EXPECT_EQ(device["weights"].toArray(), (QJsonArray{9.0}));
}

TEST(JsonNodes, ObjectNodeOverAValueOfAnotherTypeWarnsAndReplacesIt)
{
    int value = 5;
    int calls = 0;
    JSONConfigurationObject root;
    auto object = std::make_unique<JSONConfigurationObject>("section");
    object->addChild(boundValue<int>("v", value, calls));
    // The root takes over ownership, and object is null from here on, so the child has to be added
    // to it beforehand.
    root.addChild(std::move(object));

    LogCapture log;
    QJsonObject target{{"section", 12}};
    root.writeChildrenToJson(target);
    EXPECT_TRUE(log.contains(
        QtWarningMsg, "Json value with name 'section' is different type than Object. It will be overriden!"));
    EXPECT_EQ(target["section"].toObject()["v"].toInt(), 5);

    // A null member is replaced without a warning.
    LogCapture quiet;
    // Uses its own capture because log already holds the warning caused by the number 12. Null
    // counts as an empty place rather than as a value of another type.
    QJsonObject withNull{{"section", QJsonValue::Null}};
    root.writeChildrenToJson(withNull);
    EXPECT_EQ(quiet.count(), 0);
    EXPECT_TRUE(withNull["section"].isObject());
}

// Two nodes of one name address the same member: on writing the later adds
// to (and overwrites in) what the earlier wrote; on reading each needs its own
// children.
TEST(JsonNodes, NodesOfTheSameNameShareTheMember)
{
    int a = 1, b = 2, shared1 = 10, shared2 = 20, calls = 0;
    JSONConfigurationObject root;
    auto first = std::make_unique<JSONConfigurationObject>("common");
    first->addChild(boundValue<int>("a", a, calls));
    first->addChild(boundValue<int>("shared", shared1, calls));
    auto second = std::make_unique<JSONConfigurationObject>("common");
    second->addChild(boundValue<int>("b", b, calls));
    second->addChild(boundValue<int>("shared", shared2, calls));
    root.addChild(std::move(first));
    root.addChild(std::move(second));

    QJsonObject written;
    root.writeChildrenToJson(written);
    // Both nodes write shared, first 10 and then 20, so the node added later decides the result,
    // while a and b survive side by side.
    EXPECT_EQ(written["common"].toObject(), (QJsonObject{{"a", 1}, {"b", 2}, {"shared", 20}}));

    EXPECT_EQ(root.parseJson(R"({"common": {"a": 5, "shared": 6}})"),
              QStringLiteral("Mandatory field common.b is missing"));
    // The first node was complete and could have stored a = 5 and shared = 6. No setter ran,
    // because the fault in the second node is found before assigning begins.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(root.parseJson(R"({"common": {"a": 5, "b": 7, "shared": 6}})"), QString());
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 7);
    // On reading there is no contest as on writing: both nodes take the same JSON value, so the
    // two variables agree afterwards.
    EXPECT_EQ(shared1, 6);
    EXPECT_EQ(shared2, 6);
}

TEST(JsonNodes, AddChildrenMovesEveryChildInOrder)
{
    int first = 1, second = 2, calls = 0;
    auto donor = std::make_unique<JSONConfigurationObject>("donor");
    donor->addChild(boundValue<int>("first", first, calls));
    donor->addChild(boundValue<int>("second", second, calls));

    JSONConfigurationObject root;
    // Takes the children out of the donor but leaves the donor itself with the caller, who may
    // still use or delete it.
    root.addChildren(donor);
    // The complaint about second shows that first was found directly under the root, without the
    // donor's name in the path.
    EXPECT_EQ(root.parseJson(R"({"first": 10})"), QStringLiteral("Mandatory field second is missing"));
    EXPECT_EQ(root.parseJson(R"({"first": 10, "second": 20})"), QString());
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, 20);

    // The donor's entries are empty now: it writes nothing and can go.
    QJsonObject fromDonor;
    donor->writeChildrenToJson(fromDonor);
    EXPECT_TRUE(fromDonor.isEmpty());
    donor.reset();
    // Writing once the donor has been deleted shows that the root owns the children and does not
    // reach them through their former parent.
    QJsonObject fromRoot;
    root.writeChildrenToJson(fromRoot);
    EXPECT_EQ(fromRoot, (QJsonObject{{"first", 10}, {"second", 20}}));
}

TEST(JsonNodes, SetNameRenamesTheNodeInEveryPass)
{
    int value = 3, calls = 0;
    auto object = std::make_unique<JSONConfigurationObject>("old");
    object->addChild(boundValue<int>("v", value, calls));
    // The setter returns the node itself by reference, which allows chaining; ownership stays with
    // the unique_ptr.
    JSONConfigurationObject& renamed = object->setName("new");
    EXPECT_EQ(&renamed, object.get());

    JSONConfigurationObject root;
    root.addChild(std::move(object));
    QJsonObject written;
    root.writeChildrenToJson(written);
    EXPECT_TRUE(written.contains("new"));
    EXPECT_FALSE(written.contains("old"));
    // Reading looks up the new name as well: a document that still uses the old key fails before
    // its v is considered.
    EXPECT_EQ(root.parseJson(R"({"old": {"v": 1}})"), QStringLiteral("Mandatory field new is missing"));
}

// QString::arg replaces place markers wherever they occur, so inserting the name and the message
// one after the other could substitute the %1 or %2 that belongs to the inserted text.
TEST(JsonNodes, PercentSignsInNamesAndTextsAreTakenLiterally)
{
    int value = 0, calls = 0;
    JSONConfigurationObject root;
    root.addChild(
        boundValue<int>("ratio%1", value, calls, [](const int&) { return QStringLiteral("Invalid %2"); }));
    EXPECT_EQ(root.parseJson(R"({"ratio%1": 1})"),
              QStringLiteral("Field ratio%1 validation error: Invalid %2"));
}

TEST(JsonNodes, ReadWithoutValidationGivesZeroValuesForWhatDoesNotConvert)
{
    SceneSettings s;
    auto root = sceneTree(s);
    // This entry point skips the checks that parseJson makes first, so the setters run even for
    // absent or mistyped members: the missing scene gives 0 and an empty name, and the string
    // under rx gives an empty vector. A caller that needs to keep its old values has to validate
    // beforehand.
    root->readChildrenFromJson(QJsonObject{{"device_config", QJsonObject{{"rx", "no array"}}}});
    EXPECT_EQ(s.txPowerLevel, 0);
    EXPECT_EQ(s.name, QString());
    EXPECT_TRUE(s.rx.isEmpty());
}
