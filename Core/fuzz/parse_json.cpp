// Fuzz target: loading a configuration document into a tree that has every
// kind of node. Checked on every input:
// - a refused document assigns nothing;
// - an accepted document, written back and loaded again, is accepted and
//   gives the same values (the write and read passes agree).
// Qt 5.15's JSON parser loses the earlier value when an object repeats a key
// (the document itself is right: the last value wins). Leak checking is
// paused for the parse of such inputs only, so every other leak still counts.
#include <Core/JSONConfigurationArray.h>
#include <Core/JSONConfigurationObject.h>
#include <Core/JSONConfigurationValue.h>
#include <Core/JSONVersion.h>

#include "RepeatedJsonKeys.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Present when the program runs with LeakSanitizer, null otherwise.
extern "C" void __lsan_disable() __attribute__((weak));
// Being weak, both symbols may be null; parseWithoutQtLeak tests for that before it calls them.
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// Targets of the tree's setters. The starting values satisfy the validators in buildTree, for
// example one element in integers, where one to three are allowed.
struct Fields
{
    QString text = QStringLiteral("-");
    bool flag = false;
    float real = -1.0f;
    int integer = -1;
    unsigned int u32 = 1;
    unsigned short u16 = 1;
    unsigned char u8 = 1;
    unsigned long long u64 = 1;
    QVector<int> integers{-1};
    QVector<float> reals{-1.0f};
    int sharedA = -1;
    int sharedB = -1;
    int sharedC = -1;
    // Counts setter calls over all fields, so an assignment that happens to repeat the starting
    // value is noticed too.
    int calls = 0;
};

// Everything one tree reads and writes. The nodes keep references into it, so it must outlive its
// tree and must not move.
struct Bound
{
    Fields fields;
    JSONVersion version;
};

// Makes a leaf whose setter and getter work directly on the given field. Both hold references, and
// the setter also raises the shared call counter.
template <typename T>
std::unique_ptr<IJSONConfigurationNode> value(const char* name, T& field, int& calls,
                                              std::function<QString(const T&)> validator)
{
    return std::make_unique<JSONConfigurationValue<T>>(
        QString::fromLatin1(name),
        [&field, &calls](const T& v)
        {
            field = v;
            ++calls;
        },
        [&field] { return field; }, std::move(validator));
}

// The counterpart of value for lists: a whole array is assigned in one setter call and counts
// once, whatever its length.
template <typename T>
std::unique_ptr<IJSONConfigurationNode> array(const char* name, QVector<T>& field, int& calls,
                                              std::function<QString(const QVector<T>&)> validator)
{
    return std::make_unique<JSONConfigurationArray<QVector<T>>>(
        QString::fromLatin1(name),
        [&field, &calls](const QVector<T>& v)
        {
            field = v;
            ++calls;
        },
        [&field] { return field; }, std::move(validator));
}

// Validators return an error text, and an empty one means that the value is accepted.
template <typename T> QString acceptAll(const T&)
{
    return {};
}

// Builds the same tree shape for any Bound, so that a document written from one can be loaded into
// another. Each addChild takes over the node by move; the local pointers must not be used after
// that.
std::unique_ptr<JSONConfigurationObject> buildTree(Bound& b)
{
    Fields& f = b.fields;
    auto leaves = std::make_unique<JSONConfigurationObject>(QStringLiteral("leaves"));
    // 64 UTF-16 units pass and 65 are refused, with the whole text quoted in the error.
    leaves->addChild(value<QString>("text", f.text, f.calls,
                                    [](const QString& v) {
                                        return v.size() > 64 ? QStringLiteral("Invalid value: %1").arg(v)
                                                             : QString();
                                    }));
    leaves->addChild(value<bool>("flag", f.flag, f.calls, acceptAll<bool>));
    // Both limits are allowed: -1 and 1 pass.
    leaves->addChild(value<float>(
        "real", f.real, f.calls,
        [](const float& v)
        {
            return (v < -1.0f || v > 1.0f)
                       ? QStringLiteral("Value %1 not in expected range: [%2 - %3]").arg(v).arg(-1).arg(1)
                       : QString();
        }));
    leaves->addChild(value<int>("integer", f.integer, f.calls, acceptAll<int>));
    // Refuses a value that the type itself can hold, so the validator has to catch it.
    leaves->addChild(value<unsigned int>("u32", f.u32, f.calls,
                                         [](const unsigned int& v) {
                                             return v == 0 ? QStringLiteral("Value must be greater than 0")
                                                           : QString();
                                         }));
    leaves->addChild(value<unsigned short>("u16", f.u16, f.calls, acceptAll<unsigned short>));
    leaves->addChild(value<unsigned char>("u8", f.u8, f.calls, acceptAll<unsigned char>));
    leaves->addChild(value<unsigned long long>("u64", f.u64, f.calls, acceptAll<unsigned long long>));

    auto arrays = std::make_unique<JSONConfigurationObject>(QStringLiteral("arrays"));
    // Both an empty list and one of four elements are refused, whereas reals below takes any
    // length.
    arrays->addChild(array<int>("integers", f.integers, f.calls,
                                [](const QVector<int>& v)
                                {
                                    return (v.isEmpty() || v.size() > 3)
                                               ? QStringLiteral("Array length must be in range [1-3]")
                                               : QString();
                                }));
    arrays->addChild(array<float>("reals", f.reals, f.calls, acceptAll<QVector<float>>));

    // Two object nodes of one name share a member, each with its own children.
    auto sharedFirst = std::make_unique<JSONConfigurationObject>(QStringLiteral("shared"));
    sharedFirst->addChild(value<int>("a", f.sharedA, f.calls, acceptAll<int>));
    // Key c hangs under both nodes and is bound to the same field, while a and b belong to one
    // node each.
    sharedFirst->addChild(value<int>("c", f.sharedC, f.calls, acceptAll<int>));
    auto sharedSecond = std::make_unique<JSONConfigurationObject>(QStringLiteral("shared"));
    sharedSecond->addChild(value<int>("b", f.sharedB, f.calls, acceptAll<int>));
    sharedSecond->addChild(value<int>("c", f.sharedC, f.calls, acceptAll<int>));

    auto nested = std::make_unique<JSONConfigurationObject>(QStringLiteral("outer"));
    nested->addChild(std::move(leaves));
    nested->addChild(std::move(arrays));

    auto root = std::make_unique<JSONConfigurationObject>();
    root->addChild(b.version.toJsonNode());
    root->addChild(std::move(nested));
    root->addChild(std::move(sharedFirst));
    root->addChild(std::move(sharedSecond));
    return root;
}

QString parseWithoutQtLeak(JSONConfigurationObject& tree, const QByteArray& bytes)
{
    // Without LeakSanitizer the null test also spares the scan of the bytes. The decision is
    // stored so that each disable is matched by exactly one enable after the parse.
    const bool pause = __lsan_disable && fuzz_json::mayRepeatAKey(bytes);
    if (pause)
        __lsan_disable();
    QString error = tree.parseJson(bytes);
    if (pause)
        __lsan_enable();
    return error;
}

// Reports the broken rule and aborts, which is how the fuzz driver learns of a failure.
[[noreturn]] void fail(const char* broken, const QByteArray& input)
{
    // Encodes control and non-ASCII bytes, so that any input prints as one line; a newline becomes
    // %0A. The listed JSON characters stay readable.
    std::fprintf(stderr, "broken invariant: %s\ninput: %s\n", broken,
                 input.toPercentEncoding(" {}[]:,\"").constData());
    std::abort();
}

// JSON numbers are doubles: a 64-bit value beyond 2^53 is written rounded to
// the nearest double, and 2^64 reads back as the largest value.
unsigned long long afterWriting(unsigned long long value)
{
    if (value < (1ull << 53))
        return value;
    // 2^53 + 1 lies between two doubles and becomes 2^53.
    const double rounded = static_cast<double>(value);
    // The largest 64-bit value rounds up to 2^64, which no longer fits the type; converting it
    // back would be undefined.
    if (rounded >= 18446744073709551616.0)
        return ~0ull;
    return static_cast<unsigned long long>(rounded);
}

// With written set, x must be the side that was written and y the one read back, since only the
// u64 of x is rounded.
bool sameValues(const Bound& x, const Bound& y, bool written)
{
    if (x.version.type() != y.version.type() || x.version.version() != y.version.version())
        return false;
    const Fields& a = x.fields;
    const Fields& b = y.fields;
    const unsigned long long u64 = written ? afterWriting(a.u64) : a.u64;
    // Exact comparison also holds for the floats and the narrower integers, because a double
    // represents each of them without loss.
    return a.text == b.text && a.flag == b.flag && a.real == b.real && a.integer == b.integer &&
           a.u32 == b.u32 && a.u16 == b.u16 && a.u8 == b.u8 && u64 == b.u64 && a.integers == b.integers &&
           a.reals == b.reals && a.sharedA == b.sharedA && a.sharedB == b.sharedB && a.sharedC == b.sharedC;
}
} // namespace

// Loads the bytes into one tree. On refusal it checks that nothing changed; on acceptance it
// writes the tree out, loads the text into a second one and compares both. loaded is declared
// before its tree and so is destroyed after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    Bound loaded;
    const Bound pristine;
    auto tree = buildTree(loaded);
    const QString error = parseWithoutQtLeak(*tree, bytes);
    if (!error.isEmpty())
    {
        // The counter covers the setters made here. The version has no part in it, so the
        // comparison with untouched values is needed as well.
        if (loaded.fields.calls != 0 || !sameValues(loaded, pristine, false))
            fail("a refused document assigned values", bytes);
        return 0;
    }

    QJsonObject written;
    tree->writeChildrenToJson(written);
    const QByteArray again = QJsonDocument(written).toJson(QJsonDocument::Indented);
    // Starts from the initial values again, so a changed field that the writer left out shows up
    // as a difference.
    Bound reloaded;
    auto second = buildTree(reloaded);
    // Needs no leak pause: a QJsonObject holds each key once, so the written text repeats none.
    const QString againError = second->parseJson(again);
    if (!againError.isEmpty())
        fail(qPrintable(QStringLiteral("the written document was refused: ") + againError), bytes);
    if (!sameValues(loaded, reloaded, true))
        fail("the written document reads back different values", bytes);
    return 0;
}
