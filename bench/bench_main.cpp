// Benchmarks of generation and export; run with scripts/bench.sh.
// "kavenor-bench --write-large-draft FILE" writes the large draft of the
// generation benchmarks as a draft file instead, for timing kavenor-tool on
// it as a whole process (scripts/bench-tool.sh).
#include "draft/draft_file.h"
#include "text/file_io.h"

#include "large_draft.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-large-draft") == 0) {
        const kavenor::Status saved = kavenor::save_to_file(QString::fromLocal8Bit(argv[2]),
            kavenor::draft_to_json(kavenor::bench::large_draft_with_skeleton()));
        if (!saved) {
            std::fprintf(stderr, "%s: %s\n", argv[2], saved.error().toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
