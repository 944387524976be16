// Packs and expands every file of a corpus one by one, as the archive writer
// and reader do, and compares with per-file deflate at levels 6 and 9 (what
// zip does per member; raw deflate plus CRC-32). Prints sizes, throughputs and
// the ratios against deflate. Every expanded file is checked against its
// original.
//
//   lzsh_codec_bench [--dir DIR] [--megabytes N] [--depth N] [--repeat N] [--threads N]
//   lzsh_codec_bench --pack FILE [--depth N] > stream   (one packed stream)
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/LZSHCompressor.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string dir = "/usr/include";
    double megabytes = 48;
    int32_t depth = 256;
    int threads = 0;  // match search cores; 0 lets the compressor choose
    int repeat = 3;
    std::string pack;
};

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Files are taken in path order until the limit is reached. The limit is tested before each read,
// so the file that crosses it is still loaded whole: with a limit of 48 and 47.9 MB loaded, a 5 MB
// file brings the corpus to 52.9 MB.
std::vector<Bytes> LoadCorpus(const Options& options) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             options.dir, std::filesystem::directory_options::skip_permission_denied)) {
        // is_regular_file follows links, so the second test is what leaves out links to files,
        // whose contents could otherwise be counted twice.
        if (entry.is_regular_file() && !entry.is_symlink()) {
            paths.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting before the cutoff makes the same tree
    // and limit give the same corpus on each run.
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> corpus;
    double total = 0;
    for (const auto& path : paths) {
        if (total >= options.megabytes * 1e6) {
            break;
        }
        corpus.push_back(ReadFile(path));
        total += static_cast<double>(corpus.back().size());
    }
    return corpus;
}

struct Result {
    // The start value is larger than any real timing, so the first repeat replaces it.
    double seconds = 1e30;  // best of the repeats
    uint64_t bytes = 0;     // packed total
};

// Runs the pass repeat times and keeps the shortest time, the one least disturbed by other load.
// The byte total comes from the last repeat, so a pass must return the same total each time.
template <typename Pass>
Result Best(int repeat, Pass pass) {
    Result result;
    for (int r = 0; r < repeat; ++r) {
        const auto start = Clock::now();
        result.bytes = pass();
        result.seconds = std::min(result.seconds, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return result;
}

Bytes Deflate(const Bytes& input, int level) {
    z_stream z{};
    // Negative window bits select raw deflate with a 32 KB window and no zlib header or checksum;
    // Inflate has to pass the same -15.
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets the single Z_FINISH call below complete the stream. The bound
    // depends on the settings, so it is asked for after deflateInit2.
    Bytes out(deflateBound(&z, input.size()));
    z.next_in = const_cast<uint8_t*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // The volatile store keeps the otherwise unused checksum from being optimized away, so its
    // cost stays in the measured time.
    volatile uLong crc = crc32(0, input.data(), static_cast<uInt>(input.size()));
    (void)crc;
    return out;
}

// The caller sizes out to the original length beforehand; success means the stream ended and
// filled exactly that many bytes.
bool Inflate(const Bytes& packed, Bytes& out) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<uint8_t*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    volatile uLong crc = crc32(0, out.data(), static_cast<uInt>(out.size()));
    (void)crc;
    return status == Z_STREAM_END && z.total_out == out.size();
}

// Appends each block to the caller's vector, which must outlive the writer. The vector's growth is
// part of the packing time.
class CountingWriter : public LZSHWriter {
public:
    explicit CountingWriter(Bytes& out) : out_(out) {}
    bool Write(const uint8_t* data, std::size_t size) override {
        out_.insert(out_.end(), data, data + size);
        return true;
    }

private:
    Bytes& out_;
};

Bytes Pack(TLZSHCompressor& compressor, const Bytes& input) {
    Bytes out;
    CountingWriter writer(out);
    LZSHMemoryReader reader(input.data(), input.size());
    compressor.Encode(writer, reader, {static_cast<int64_t>(input.size()), 0, {}});
    return out;
}

// Expands into a preallocated buffer, as a file writer would take the bytes.
class SpanWriter : public LZSHWriter {
public:
    explicit SpanWriter(Bytes& out) : out_(out) {}
    bool Write(const uint8_t* data, std::size_t size) override {
        // at_ never passes the buffer's size, so the subtraction cannot wrap, as adding size to
        // at_ could. With 10 bytes of room and 8 written, a block of 3 is refused whole, since 3 >
        // 2.
        if (size > out_.size() - at_) {
            return false;
        }
        std::memcpy(out_.data() + at_, data, size);
        at_ += size;
        return true;
    }

private:
    Bytes& out_;
    std::size_t at_ = 0;
};

// out must already have the original length: its size is both the output size given to the decoder
// and the limit SpanWriter enforces. Only the status is judged here; main compares the contents.
bool Unpack(TLZSHCompressor& compressor, const Bytes& packed, Bytes& out) {
    SpanWriter writer(out);
    LZSHMemoryReader reader(packed.data(), packed.size());
    return compressor.Decode(writer, reader,
                             {static_cast<int64_t>(packed.size()), static_cast<int64_t>(out.size()), {}}) ==
           LZSHStatus::Ok;
}

// Arguments are read in pairs of key and value. An unknown key is skipped with its value, and a
// last key without a value is ignored.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--dir") {
            options.dir = value;
        } else if (key == "--megabytes") {
            options.megabytes = std::stod(value);
        } else if (key == "--depth") {
            options.depth = std::stoi(value);
        } else if (key == "--threads") {
            options.threads = std::stoi(value);
        } else if (key == "--repeat") {
            // At least one repeat is needed, or Best would return its start values.
            options.repeat = std::max(1, std::stoi(value));
        } else if (key == "--pack") {
            options.pack = value;
        }
    }
    return options;
}

double Rate(uint64_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    TLZSHCompressor compressor;
    compressor.SearchLimit = options.depth;
    compressor.SearchThreads = options.threads;
    // Standard output carries the packed stream here, so this mode returns before any of the
    // report is printed.
    if (!options.pack.empty()) {
        const Bytes packed = Pack(compressor, ReadFile(options.pack));
        std::fwrite(packed.data(), 1, packed.size(), stdout);
        return 0;
    }

    const std::vector<Bytes> corpus = LoadCorpus(options);
    uint64_t total = 0;
    for (const Bytes& file : corpus) {
        total += file.size();
    }
    std::printf("corpus: %zu files, %.1f MB from %s; depth %d; best of %d\n", corpus.size(), total / 1e6,
                options.dir.c_str(), options.depth, options.repeat);

    std::vector<Bytes> packed(corpus.size());
    std::vector<Bytes> deflated(corpus.size());
    std::vector<Bytes> expanded(corpus.size());
    // Sizing the buffers here keeps their allocation out of the expansion timings.
    for (std::size_t k = 0; k < corpus.size(); ++k) {
        expanded[k].resize(corpus[k].size());
    }

    const Result lzshPack = Best(options.repeat, [&] {
        uint64_t bytes = 0;
        for (std::size_t k = 0; k < corpus.size(); ++k) {
            packed[k] = Pack(compressor, corpus[k]);
            bytes += packed[k].size();
        }
        return bytes;
    });
    bool intact = true;
    const Result lzshUnpack = Best(options.repeat, [&] {
        for (std::size_t k = 0; k < corpus.size(); ++k) {
            // The call stands left of && so that a failure doesn't short-circuit the remaining
            // files and shorten the timed work.
            intact = Unpack(compressor, packed[k], expanded[k]) && intact;
        }
        return uint64_t{0};
    });
    // This comparison has to come before the inflate pass, which overwrites the same buffers.
    for (std::size_t k = 0; k < corpus.size(); ++k) {
        intact = intact && expanded[k] == corpus[k];
    }
    // Within main this array hides zlib's function of the same name, as the inflate result does
    // further down; the passes reach zlib through Deflate and Inflate.
    Result deflate[2];
    const int levels[2] = {6, 9};
    for (int l = 0; l < 2; ++l) {
        deflate[l] = Best(options.repeat, [&] {
            uint64_t bytes = 0;
            for (std::size_t k = 0; k < corpus.size(); ++k) {
                deflated[k] = Deflate(corpus[k], levels[l]);
                bytes += deflated[k].size();
            }
            return bytes;
        });
    }
    // deflated[] now holds level 9, which inflates as fast as level 6.
    const Result inflate = Best(options.repeat, [&] {
        for (std::size_t k = 0; k < corpus.size(); ++k) {
            intact = Inflate(deflated[k], expanded[k]) && intact;
        }
        return uint64_t{0};
    });

    std::printf("%-22s %12s %8s %10s %10s\n", "", "bytes", "ratio", "MB/s", "speed x");
    // Rates for both directions are based on the original size. Packing rows are compared with
    // deflate level 6 and expanding rows with inflate, so those two rows show 1.00x themselves. A
    // file set packed from 100 MB to 25 MB has a ratio of 25.00%.
    auto row = [&](const char* name, const Result& r, bool packing) {
        const double rate = Rate(total, r.seconds);
        const double peer = Rate(total, packing ? deflate[0].seconds : inflate.seconds);
        if (packing) {
            std::printf("%-22s %12llu %7.2f%% %10.1f %9.2fx\n", name, static_cast<unsigned long long>(r.bytes),
                        100.0 * r.bytes / total, rate, rate / peer);
        } else {
            std::printf("%-22s %12s %8s %10.1f %9.2fx\n", name, "", "", rate, rate / peer);
        }
    };
    row("lzsh pack", lzshPack, true);
    row("deflate -6", deflate[0], true);
    row("deflate -9", deflate[1], true);
    row("lzsh expand", lzshUnpack, false);
    row("inflate", inflate, false);
    // Below 1 means the lzsh streams are smaller in total: 45 MB against 50 MB prints 0.900.
    std::printf("size lzsh / deflate-9: %.3f   round trips %s\n",
                static_cast<double>(lzshPack.bytes) / static_cast<double>(deflate[1].bytes),
                intact ? "intact" : "BROKEN");
    // The exit code lets a calling script notice a failed round trip without reading the table.
    return intact ? 0 : 1;
}
