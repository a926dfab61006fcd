// Figures, each against QJsonDocument::fromJson of the same bytes in the same
// run:
//   load  = parseJson on a built tree (parse, validate the whole document,
//           read it into the bound fields);
//   build+load = the same with the tree built first, as configuration
//           classes do on every load.
// The overhead ratio (load - parse) / parse should stay at or below 1: the
// tree adds no more than the parse itself costs.
#include "../BenchReporter.h"

#include <Core/JSONConfigurationArray.h>
#include <Core/JSONConfigurationObject.h>
#include <Core/JSONConfigurationValue.h>
#include <Core/JSONVersion.h>

#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Scales the document: each section adds 15 members to it.
constexpr int sectionCount = 12;
constexpr int arrayLength = 16;

// One settings section with the mix of member types the system's settings use.
struct Section
{
    // These defaults also make up the measured document, so each must pass the validator that
    // buildTree gives it; otherwise every load would be refused.
    QString name = QStringLiteral("Hann");
    QString path = QStringLiteral("/home/user/recordings");
    bool enabled = true;
    bool autoScale = false;
    float minimum = -1.0f;
    float maximum = 1.0f;
    float frequency = 60.5e9f;
    int size = 256;
    int chirps = 64;
    unsigned int samples = 128;
    unsigned short port = 5;
    unsigned char mask = 3;
    // Floats of this size lie 4096 apart, and this is the one nearest to 60.5e9. It is also small
    // enough for a double to hold exactly, so it survives being a JSON number.
    unsigned long long centre = 60500000768ull;
    QVector<int> antennas{1, 2, 3};
    // Parentheses are needed here: they make 16 elements of 0.125, where braces would make a list
    // of the two values.
    QVector<float> weights = QVector<float>(arrayLength, 0.125f);
};

struct Settings
{
    std::vector<Section> sections = std::vector<Section>(sectionCount);
    JSONVersion version{QStringLiteral("user_settings"), QStringLiteral("1.0")};
};

template <typename T> QString inRange(const T& value, const T& low, const T& high)
{
    // Both limits are allowed, and an empty string means accepted. With 2 to 4096, a size of 256
    // gives an empty string and 1 gives "Invalid value".
    return (value < low || value > high) ? QStringLiteral("Invalid value") : QString();
}

template <typename T>
void addValue(JSONConfigurationObject& object, const QString& name, T& field,
              std::function<QString(const T&)> validator)
{
    // The node keeps a reference to the field, not a copy. The field must outlive the tree and
    // must not move while the tree is in use.
    object.addChild(std::make_unique<JSONConfigurationValue<T>>(
        name, [&field](const T& v) { field = v; }, [&field] { return field; }, std::move(validator)));
}

template <typename T> void addArray(JSONConfigurationObject& object, const QString& name, QVector<T>& field)
{
    // Works like addValue, but its validator is fixed: only an empty array is refused.
    object.addChild(std::make_unique<JSONConfigurationArray<QVector<T>>>(
        name, [&field](const QVector<T>& v) { field = v; }, [&field] { return field; },
        [](const QVector<T>& v) { return v.isEmpty() ? QStringLiteral("Array is empty") : QString(); }));
}

std::unique_ptr<JSONConfigurationObject> buildTree(Settings& settings)
{
    auto root = std::make_unique<JSONConfigurationObject>();
    root->addChild(settings.version.toJsonNode());
    for (int i = 0; i < sectionCount; ++i)
    {
        // The nodes refer to members of this element, so the vector must not be resized once the
        // tree is built.
        Section& s = settings.sections[static_cast<size_t>(i)];
        auto outer = std::make_unique<JSONConfigurationObject>(QStringLiteral("section_%1").arg(i));
        auto inner = std::make_unique<JSONConfigurationObject>(QStringLiteral("config"));
        addValue<QString>(*inner, QStringLiteral("name"), s.name,
                          [](const QString& v)
                          { return v.isEmpty() ? QStringLiteral("Invalid value") : QString(); });
        addValue<QString>(*inner, QStringLiteral("path"), s.path, [](const QString&) { return QString(); });
        addValue<bool>(*inner, QStringLiteral("enabled"), s.enabled, [](const bool&) { return QString(); });
        addValue<bool>(*inner, QStringLiteral("auto_scale"), s.autoScale,
                       [](const bool&) { return QString(); });
        addValue<float>(*inner, QStringLiteral("minimum"), s.minimum,
                        [](const float& v) { return inRange(v, -1.0f, 1.0f); });
        addValue<float>(*inner, QStringLiteral("maximum"), s.maximum,
                        [](const float& v) { return inRange(v, -1.0f, 1.0f); });
        addValue<float>(*inner, QStringLiteral("frequency"), s.frequency,
                        [](const float& v) { return inRange(v, 57e9f, 64e9f); });
        addValue<int>(*inner, QStringLiteral("size"), s.size,
                      [](const int& v) { return inRange(v, 2, 4096); });
        addValue<int>(*inner, QStringLiteral("chirps"), s.chirps,
                      [](const int& v) { return inRange(v, 1, 512); });
        addValue<unsigned int>(*inner, QStringLiteral("samples"), s.samples,
                               [](const unsigned int& v) { return inRange(v, 1u, 2048u); });
        addValue<unsigned short>(*inner, QStringLiteral("port"), s.port,
                                 [](const unsigned short&) { return QString(); });
        // The type is spelled out because 1 and 15 are ints and would not agree with the unsigned
        // char in template deduction.
        addValue<unsigned char>(*inner, QStringLiteral("mask"), s.mask,
                                [](const unsigned char& v) { return inRange<unsigned char>(v, 1, 15); });
        addValue<unsigned long long>(*inner, QStringLiteral("centre"), s.centre,
                                     [](const unsigned long long&) { return QString(); });
        addArray<int>(*inner, QStringLiteral("antennas"), s.antennas);
        addArray<float>(*inner, QStringLiteral("weights"), s.weights);
        // The children are complete by now; inner and outer are empty after these moves and are
        // made anew for the next section.
        outer->addChild(std::move(inner));
        root->addChild(std::move(outer));
    }
    return root;
}

QByteArray documentBytes()
{
    Settings settings;
    QJsonObject object;
    // The document is written by the same kind of tree that later loads it, so names, nesting and
    // value types fit. The tree is a temporary that ends with this statement, before the settings
    // it refers to.
    buildTree(settings)->writeChildrenToJson(object);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

void parseOnly(benchmark::State& state)
{
    // Made outside the timed loop, so that only the parse is measured. This is the baseline for
    // all ratios main prints.
    const QByteArray bytes = documentBytes();
    for (auto _ : state)
    {
        QJsonDocument document = QJsonDocument::fromJson(bytes);
        QJsonObject object = document.object();
        benchmark::DoNotOptimize(object);
    }
    // Lets the library print a throughput next to the time, from iterations times document size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

void loadBuiltTree(benchmark::State& state)
{
    const QByteArray bytes = documentBytes();
    Settings settings;
    // Built once and used again in every iteration, so its cost stays out of this figure;
    // buildTreeAndLoad includes it.
    auto tree = buildTree(settings);
    for (auto _ : state)
    {
        QString error = tree->parseJson(bytes);
        // An error marks the run as failed, and the reporter then reports it instead of keeping
        // its time. A refused document could otherwise look like a fast load.
        if (!error.isEmpty())
            state.SkipWithError("document refused");
        benchmark::DoNotOptimize(error);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

// The two passes of a load on an already parsed document, to show where
// the tree's share goes.
void validateOnly(benchmark::State& state)
{
    // Parsed ahead of the loop, so the figure holds the validation pass without any parsing.
    const QJsonObject object = QJsonDocument::fromJson(documentBytes()).object();
    Settings settings;
    auto tree = buildTree(settings);
    for (auto _ : state)
    {
        QString error = tree->validateChildren(object, QStringList());
        benchmark::DoNotOptimize(error);
    }
}

void readOnly(benchmark::State& state)
{
    const QJsonObject object = QJsonDocument::fromJson(documentBytes()).object();
    Settings settings;
    auto tree = buildTree(settings);
    // Only the pass that writes the fields, with no validation in the timed part.
    for (auto _ : state)
        tree->readChildrenFromJson(object);
    benchmark::DoNotOptimize(settings.sections.front().size);
}

void buildTreeAndLoad(benchmark::State& state)
{
    const QByteArray bytes = documentBytes();
    Settings settings;
    for (auto _ : state)
    {
        // Built inside the loop and destroyed at the end of each iteration, so the figure covers
        // allocating and freeing the nodes as well.
        auto tree = buildTree(settings);
        QString error = tree->parseJson(bytes);
        if (!error.isEmpty())
            state.SkipWithError("document refused");
        benchmark::DoNotOptimize(error);
    }
}

} // namespace

// The function names given here are the keys main asks the reporter for, so a renamed benchmark
// must be renamed there too. Of the five repetitions, the reporter keeps the fastest.
BENCHMARK(parseOnly)->MinTime(0.2)->Repetitions(5);
BENCHMARK(loadBuiltTree)->MinTime(0.2)->Repetitions(5);
BENCHMARK(buildTreeAndLoad)->MinTime(0.2)->Repetitions(5);
BENCHMARK(validateOnly)->MinTime(0.2)->Repetitions(5);
BENCHMARK(readOnly)->MinTime(0.2)->Repetitions(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    bench::runBenchmarks(reporter);
    // Is 0 when a command-line filter left parseOnly out; have() then reports each ratio as
    // failed, and the division by it is never reached.
    const double parse = reporter.fastest("parseOnly");
    std::printf("document: %d bytes\n", documentBytes().size());
    for (const char* name : {"loadBuiltTree", "buildTreeAndLoad"})
    {
        const double time = reporter.fastest(name);
        // With a parse of 2 ms and a load of 3 ms this prints 1.50 x parse and an overhead of
        // 0.50. The limit of 1 for the overhead is thus the same as a load of 2.00 x parse.
        if (reporter.have(time, parse, std::string(name) + " against the parse"))
            std::printf("%-18s %.2f x parse; tree overhead (load - parse) / parse = %.2f\n", name,
                        time / parse, (time - parse) / parse);
    }
    for (const char* name : {"validateOnly", "readOnly"})
    {
        // These two start from a parsed document, so their ratio is already the share that comes
        // on top of the parse and nothing is subtracted.
        const double time = reporter.fastest(name);
        if (reporter.have(time, parse, std::string(name) + " against the parse"))
            std::printf("%-18s %.2f x parse\n", name, time / parse);
    }
    // Non-zero once any benchmark failed or a ratio lacked a figure, so a script running this
    // notices.
    return bench::exitCode();
}
