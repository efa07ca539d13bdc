// Runs every file named on the command line, or found in a folder named there,
// through the fuzz target once: the normal build's check that each target still
// passes its seed corpus. A broken check aborts the program.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    // An empty vector may hand out a null pointer; the target must get a valid one.
    static const std::uint8_t none = 0;
    LLVMFuzzerTestOneInput(
        bytes.empty() ? &none : reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    runFile(entry.path());
                    ++runs;
                }
            }
        } else if (std::filesystem::is_regular_file(path)) {
            runFile(path);
            ++runs;
        }
    }
    // No input at all means a wrong path, not a passing corpus.
    if (runs == 0) {
        std::fprintf(stderr, "no input files found\n");
        return 1;
    }
    std::printf("%d inputs passed\n", runs);
    return 0;
}
