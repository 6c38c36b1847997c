// Reading speed of the data layer: the XML reader against expat on the same
// 1 MB document, the reader on pathological documents (deep nesting, many
// bare '&'; the time per byte must stay flat as they grow), and archive reads
// of many small files against plain files.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "resources/PakBuilder.h"
#include "resources/PakInterface.h"
#include "resources/XMLParser.h"

namespace {

// Built once through Data(), the fixture makes a fresh temporary folder holding an XML file of
// just over 1 MB, 400 small files on disk and the same 400 files packed into bench.pak, which it
// mounts; the destructor removes the folder and everything the benchmarks wrote into it.
struct Fixture {
    std::string dir;
    std::string xmlPath;
    std::string xmlBytes;
    std::string pakPath;
    std::vector<std::string> names; // archive names, also relative disk names under dir
    Kite::PakInterface pak;

    Fixture() {
        char pattern[] = "/tmp/kite-bench-XXXXXX";
        // mkdtemp writes the unique name into pattern in place, so dir copies the pattern after
        // the call.
        dir = mkdtemp(pattern);
        // About 1 MB of XML in the shape of the data files: nested elements,
        // attributes, texts and a few entities.
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n";
        int i = 0;
        // The loop adds whole groups until the text passes 1,048,576 bytes, so the document ends
        // slightly over 1 MB and always with a complete group.
        while (xml.size() < 1024 * 1024) {
            xml += "  <group name=\"Group" + std::to_string(i) + "\" priority=\"" + std::to_string(i % 7) + "\">\n";
            for (int k = 0; k < 6; ++k) {
                xml += "    <image id=\"IMAGE_" + std::to_string(i) + "_" + std::to_string(k) +
                       "\" path=\"data/images/tile" + std::to_string(k) + ".png\" rows=\"2\" cols=\"4\"/>\n";
            }
            // The &quot; and &amp; entities give every group some entity decoding, as the data
            // files do.
            xml += "    <text lang=\"en\">Some &quot;quoted&quot; text &amp; more words here, item " +
                   std::to_string(i) + "</text>\n  </group>\n";
            ++i;
        }
        xml += "</resources>\n";
        // The bytes are kept so the reading benchmarks can report throughput without asking the
        // file system for the size.
        xmlBytes = xml;
        xmlPath = dir + "/big.xml";
        std::ofstream(xmlPath, std::ios::binary) << xml;

        std::vector<Kite::PakSourceFile> files;
        for (int n = 0; n < 400; ++n) {
            Kite::PakSourceFile f;
            f.name = "data\\small\\file" + std::to_string(n) + ".txt";
            // Sizes cycle through eight steps of 512 bytes: file 0 holds 512 bytes, file 7 holds
            // 512 + 7 * 512 = 4,096, file 8 is back to 512.
            f.data = std::string(static_cast<size_t>(512 + (n % 8) * 512), static_cast<char>('a' + n % 26));
            const std::string disk = dir + "/data/small/file" + std::to_string(n) + ".txt";
            std::filesystem::create_directories(std::filesystem::path(disk).parent_path());
            std::ofstream(disk, std::ios::binary) << f.data;
            // The benchmarks open files by these forward-slash names, while the archive entries
            // above are stored under backslash names.
            names.push_back("data/small/file" + std::to_string(n) + ".txt");
            files.push_back(std::move(f));
        }
        std::string image;
        Kite::BuildPakImage(files, image);
        pakPath = dir + "/bench.pak";
        std::ofstream(pakPath, std::ios::binary) << image;
        // Mounting here, outside any timed loop, leaves only the opens and reads in
        // BM_PakSmallFiles.
        pak.MountPak(pakPath);
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A function-local static: built on the first call, shared by every benchmark, and destroyed at
// exit, which also removes large.pak written into the same folder.
Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void BM_XMLParser(benchmark::State& state) {
    Fixture& f = Data();
    size_t items = 0;
    for (auto _ : state) {
        // A new parser on each pass reopens the file, so every iteration reads the whole document
        // again.
        Kite::XMLParser parser;
        parser.OpenFile(f.xmlPath);
        Kite::XMLItem item;
        while (parser.NextItem(item)) ++items;
        if (parser.HasError()) state.SkipWithError("parse error");
    }
    // The item count from every pass goes through DoNotOptimize, so the parse loop cannot be
    // dropped as having no effect.
    benchmark::DoNotOptimize(items);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.xmlBytes.size()));
}

// Parses bytes from memory, counting items; the argument sets the size.
void ParseAll(benchmark::State& state, const std::string& bytes) {
    size_t items = 0;
    for (auto _ : state) {
        Kite::XMLParser parser;
        parser.OpenMemory(bytes.data(), bytes.size());
        Kite::XMLItem item;
        while (parser.NextItem(item)) ++items;
        if (parser.HasError()) state.SkipWithError("parse error");
    }
    benchmark::DoNotOptimize(items);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    // With N set to the byte count, Complexity() fits the time against the input size; a flat time
    // per byte shows up as linear growth.
    state.SetComplexityN(static_cast<int64_t>(bytes.size()));
}

void BM_XMLDeepNesting(benchmark::State& state) {
    std::string xml;
    // For range 6250 the text is 6,250 * 3 bytes of opening tags plus 6,250 * 4 bytes of closing
    // tags, 43,750 bytes in all.
    for (int64_t i = 0; i < state.range(0); ++i) xml += "<a>";
    for (int64_t i = 0; i < state.range(0); ++i) xml += "</a>";
    ParseAll(state, xml);
}

void BM_XMLBareAmpersands(benchmark::State& state) {
    std::string xml = "<a t=\"";
    // The ampersands go into an attribute value and into text, so both code paths meet the bare
    // '&'.
    for (int64_t i = 0; i < state.range(0); ++i) xml += "&";
    xml += "\">";
    for (int64_t i = 0; i < state.range(0); ++i) xml += "& ";
    xml += "</a>";
    ParseAll(state, xml);
}

struct ExpatCounts {
    // The handlers only count, which gives expat work comparable to counting items without
    // building anything.
    size_t starts = 0, ends = 0, chars = 0;
};

void BM_Expat(benchmark::State& state) {
    Fixture& f = Data();
    ExpatCounts counts;
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &counts);
        XML_SetElementHandler(
            parser, [](void* d, const XML_Char*, const XML_Char** atts) {
                auto* c = static_cast<ExpatCounts*>(d);
                ++c->starts;
                // Attributes arrive as a null-terminated list of name and value pairs, so a step
                // of two counts one per attribute.
                for (; *atts != nullptr; atts += 2) c->chars += 1;
            },
            [](void* d, const XML_Char*) { ++static_cast<ExpatCounts*>(d)->ends; });
        XML_SetCharacterDataHandler(parser, [](void* d, const XML_Char*, int len) {
            static_cast<ExpatCounts*>(d)->chars += static_cast<size_t>(len);
        });
        FILE* in = fopen(f.xmlPath.c_str(), "rb");
        size_t n;
        bool ok = true;
        while ((n = fread(buffer.data(), 1, buffer.size(), in)) > 0)
            ok = ok && XML_Parse(parser, buffer.data(), static_cast<int>(n), 0) == XML_STATUS_OK;
        // The final call with isFinal set to 1 makes expat report a document that is not yet
        // complete.
        ok = ok && XML_Parse(parser, nullptr, 0, 1) == XML_STATUS_OK;
        fclose(in);
        XML_ParserFree(parser);
        if (!ok) state.SkipWithError("expat error");
    }
    benchmark::DoNotOptimize(counts);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.xmlBytes.size()));
}

void ReadEach(benchmark::State& state, Kite::PakInterface& pak, const std::vector<std::string>& names) {
    std::vector<char> buffer(8192);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            Kite::PakFileHandle* h = pak.Open(name, "rb");
            // The size comes from seeking to the end and back; the largest file (4,096 bytes) fits
            // the 8,192-byte buffer.
            pak.Seek(h, 0, SEEK_END);
            const int32_t size = pak.Tell(h);
            pak.Seek(h, 0, SEEK_SET);
            bytes += pak.Read(buffer.data(), 1, size, h);
            pak.Close(h);
        }
    }
    // The byte count is summed over all iterations, so it is already the total the throughput
    // needs.
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(names.size()));
}

// Mounting reads the directory only (file bytes are read at open), so its
// cost follows the number of files, not the size of the archive: the second
// archive holds 1,000 files of 64 KB (64 MB) and mounts in about the time of
// the first (400 small files).
void MountBench(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        // Each pass mounts into a new, empty interface that is destroyed when the pass ends, so no
        // mount reuses an earlier one.
        Kite::PakInterface pak;
        if (!pak.MountPak(path)) state.SkipWithError("mount failed");
    }
    std::error_code ec;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path, ec)));
}

void BM_PakMount(benchmark::State& state) { MountBench(state, Data().pakPath); }

void BM_PakMountLarge(benchmark::State& state) {
    // The static lambda builds the archive of 1,000 files of 65,536 bytes once, on the first run,
    // in the shared folder.
    static const std::string path = [] {
        std::vector<Kite::PakSourceFile> files;
        for (int n = 0; n < 1000; ++n)
            files.push_back({"data\\large\\file" + std::to_string(n) + ".bin",
                             std::string(64 * 1024, static_cast<char>(n))});
        std::string image;
        Kite::BuildPakImage(files, image);
        const std::string p = Data().dir + "/large.pak";
        std::ofstream(p, std::ios::binary) << image;
        return p;
    }();
    MountBench(state, path);
}

void BM_PakSmallFiles(benchmark::State& state) {
    Fixture& f = Data();
    ReadEach(state, f.pak, f.names);
}

void BM_PlainSmallFiles(benchmark::State& state) {
    Fixture& f = Data();
    std::vector<std::string> disk;
    // The full disk paths are built before ReadEach, so joining the strings stays outside the
    // timed loop.
    for (const std::string& n : f.names) disk.push_back(f.dir + "/" + n);
    // Disk names go straight to the C runtime (no archive holds them).
    ReadEach(state, f.pak, disk);
}

BENCHMARK(BM_XMLParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond);
// With a multiplier of 4, the sizes run are 6,250, 25,000 and 100,000.
BENCHMARK(BM_XMLDeepNesting)->RangeMultiplier(4)->Range(6250, 100000)->Unit(benchmark::kMillisecond)->Complexity();
// The sizes run are 25,000, 100,000 and 400,000 ampersands for each part.
BENCHMARK(BM_XMLBareAmpersands)->RangeMultiplier(4)->Range(25000, 400000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PakMount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PakMountLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PakSmallFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSmallFiles)->Unit(benchmark::kMillisecond);

// Prints the runs as usual and remembers their times for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Times are kept by benchmark name, so with repetitions the last run reported under a name
        // replaces the earlier ones.
        for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* theirs, const char* text) {
        // A ratio is printed only when both benchmarks ran and ours took a positive time, which
        // avoids a division by zero.
        if (reporter.times.count(ours) && reporter.times.count(theirs) && reporter.times[ours] > 0)
            std::printf("%s: %.2f\n", text, reporter.times[theirs] / reporter.times[ours]);
    };
    // The printed value is expat's time over ours: if XMLParser takes 10 ms and expat 8 ms, it
    // prints 0.80.
    ratio("BM_XMLParser", "BM_Expat", "XMLParser speed as a share of expat's (1.0 = equal)");
    // Plain-file time over archive time: 6 ms against 2 ms prints 3.00.
    ratio("BM_PakSmallFiles", "BM_PlainSmallFiles", "Pak reads of small files, speed-up over plain files");
    benchmark::Shutdown();
    return 0;
}
