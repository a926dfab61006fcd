// Runs a fuzz target without libFuzzer: every seed file of a corpus folder,
// then a fixed number of deterministic mutations of them (byte flips,
// insertions, deletions, JSON tokens, splices). Exits non-zero when the
// target aborts, which the target does on a broken invariant.
//   <program> <corpus folder> <mutations>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

// Defined by the fuzz target that is linked with this main. Its return value is ignored here,
// since a broken invariant shows as an abort.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using Input = std::vector<uint8_t>;

// A folder that cannot be opened and one without regular files both give an empty list, which main
// turns into exit code 2. Names that start with a dot are skipped, the folder's own two entries
// among them.
std::vector<Input> readCorpus(const std::string& folder)
{
    std::vector<Input> inputs;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return inputs;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // readdir promises no order. Sorting fixes the index of each seed, so the same random numbers
    // pick the same seeds in every run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        const std::string path = folder + "/" + name;
        struct stat info;
        // stat follows links, so a link to a regular file is read as well, while subfolders are
        // passed over.
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        std::ifstream file(path, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return inputs;
}

// Xorshift generator with a fixed start, so each run draws the same sequence. The state must not
// be zero, because shifts and XOR would keep it zero.
struct Random
{
    uint64_t state = 0x9e3779b97f4a7c15ull;
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Gives 0 to n - 1. For n = 0 it returns 0 without drawing, so callers must rule out an empty
    // container before they index with the result.
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
};

// JSON syntax and values at the edge of what a parser takes: a lone surrogate escape, numbers
// beyond double, 32-bit and 64-bit range, 2^53 + 1, and bytes that are not valid UTF-8. The NUL is
// present only as an escape, so strlen measures each token in full.
const char* const tokens[] = {"{",
                              "}",
                              "[",
                              "]",
                              ":",
                              ",",
                              "\"",
                              "\\",
                              "\\u0000",
                              "\\ud800",
                              "null",
                              "true",
                              "false",
                              "-",
                              "0",
                              "1e308",
                              "-1e400",
                              "2.7",
                              "4294967296",
                              "18446744073709551616",
                              "9007199254740993",
                              "\xc3\x28",
                              "\xff",
                              " ",
                              "\"json_version\"",
                              "\"outer\""};

// Applies one to four random edits in place. The corpus must not be empty. An edit that needs
// bytes does nothing on an empty input, and a step adds at most 32 bytes, so a result is at most
// 128 bytes longer than its seed.
void mutate(Input& input, const std::vector<Input>& corpus, Random& random)
{
    const size_t steps = 1 + random.below(4);
    for (size_t i = 0; i < steps; ++i)
    {
        // The + 1 lets an insertion land behind the last byte and gives an empty input the valid
        // position 0.
        const size_t at = random.below(input.size() + 1);
        switch (random.below(5))
        {
        case 0: // flip a bit
            if (!input.empty())
                input[random.below(input.size())] ^= static_cast<uint8_t>(1u << random.below(8));
            break;
        case 1: // delete a run
            if (!input.empty())
            {
                const size_t from = random.below(input.size());
                // Limits the run to the bytes that remain: with 10 bytes and from = 7, the count
                // is 1 to 3, so the end never passes 10.
                const size_t count = 1 + random.below(std::min<size_t>(8, input.size() - from));
                input.erase(input.begin() + static_cast<long>(from),
                            input.begin() + static_cast<long>(from + count));
            }
            break;
        case 2: // insert a token
        {
            const char* token = tokens[random.below(sizeof(tokens) / sizeof(tokens[0]))];
            input.insert(input.begin() + static_cast<long>(at), token, token + std::strlen(token));
            break;
        }
        case 3: // insert a random byte
            input.insert(input.begin() + static_cast<long>(at), static_cast<uint8_t>(random.next()));
            break;
        default: // splice a piece of another input
        {
            // The reference stays valid during the insertion, since input is main's own copy and
            // not an element of the corpus.
            const Input& other = corpus[random.below(corpus.size())];
            if (other.empty())
                break;
            const size_t from = random.below(other.size());
            const size_t count = 1 + random.below(std::min<size_t>(32, other.size() - from));
            input.insert(input.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                         other.begin() + static_cast<long>(from + count));
            break;
        }
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <corpus folder> <mutations>\n", argv[0]);
        return 2;
    }
    const std::vector<Input> corpus = readCorpus(argv[1]);
    if (corpus.empty())
    {
        std::fprintf(stderr, "no seed inputs in %s\n", argv[1]);
        return 2;
    }
    for (const Input& input : corpus)
        LLVMFuzzerTestOneInput(input.data(), input.size());

    // A count of zero or less leaves it at the seeds.
    const long mutations = std::strtol(argv[2], nullptr, 10);
    Random random;
    for (long i = 0; i < mutations; ++i)
    {
        // Starts from an unchanged seed each time, so edits do not pile up over the rounds.
        Input input = corpus[random.below(corpus.size())];
        mutate(input, corpus, random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu seeds and %ld mutations passed\n", corpus.size(), mutations);
    return 0;
}
