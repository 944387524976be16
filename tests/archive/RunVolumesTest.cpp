// A run's volumes found from its first: on a table of folders, which volumes
// are the run's, which are missing, damaged or another run's, and whether the
// run is complete. The volumes here are bodies with trailers, which is all
// the search reads.
#include "archive/RunVolumes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ScratchDir.h"
#include "archive/ChecksumTrailer.h"

namespace fs = std::filesystem;

namespace {

using State = TRunVolume::State;

std::string Body(char fill) { return std::string(100, fill) + '\0'; }

class RunVolumesTest : public testing::Test {
protected:
    // Writes the first volume of a run of several (or of one, with `last`) and returns its seal.
    // The seal covers the first volume's checksums, so runs of other files seal apart.
    TContentHash WriteFirst(const char* name, bool last = false, uint64_t content = 1) {
        const TVolumeMark mark{1, last, {}};
        const std::string trailer = EncodeTrailer({{0, {content, content}, {content, content}}}, &mark);
        WriteFile(scratch_.Path() / name, Body('a') + trailer);
        return TrailerSeal(trailer);
    }
    void WriteLater(const char* name, uint32_t number, bool last, const TContentHash& firstSeal) {
        const TVolumeMark mark{number, last, firstSeal};
        WriteFile(scratch_.Path() / name, Body('b') + EncodeTrailer({}, &mark));
    }
    std::vector<std::pair<uint32_t, State>> Found(const char* first, bool* complete = nullptr) {
        const TRunVolumes run = FindRunVolumes(scratch_.Path() / first);
        std::vector<std::pair<uint32_t, State>> found;
        for (const TRunVolume& volume : run.Volumes) {
            found.emplace_back(volume.Number, volume.What);
            EXPECT_EQ(volume.Path.filename().native(),
                      volume.Number == 1 ? std::string(first)
                                         : std::string(first).substr(0, std::string(first).size() - 4) + "_" +
                                               std::to_string(volume.Number) + ".bck");
        }
        if (complete) *complete = run.Complete;
        return found;
    }

    TScratchDir scratch_;
};

TEST_F(RunVolumesTest, FindsTheRunsVolumesAndTellsWhatIsMissingDamagedOrAnotherRuns) {
    using Volumes = std::vector<std::pair<uint32_t, State>>;
    bool complete = false;

    // A run of one: no mark, or a first marked last.
    WriteFile(scratch_.Path() / "one.bck", Body('x') + EncodeTrailer({}));
    WriteFile(scratch_.Path() / "one_2.bck", Body('x'));
    EXPECT_EQ(Found("one.bck", &complete), (Volumes{{1, State::Present}})) << "a name alone makes no volume";
    EXPECT_TRUE(complete);
    WriteFirst("alone.bck", true);
    EXPECT_EQ(Found("alone.bck", &complete), (Volumes{{1, State::Present}}));
    EXPECT_TRUE(complete);

    // Three volumes, the last marked.
    TContentHash seal = WriteFirst("run.bck");
    WriteLater("run_2.bck", 2, false, seal);
    WriteLater("run_3.bck", 3, true, seal);
    WriteLater("run_4.bck", 4, true, seal);  // past the last: not the run's
    EXPECT_EQ(Found("run.bck", &complete), (Volumes{{1, State::Present}, {2, State::Present}, {3, State::Present}}));
    EXPECT_TRUE(complete);

    // The middle one gone: the rest is still found, the gap named.
    fs::remove(scratch_.Path() / "run_2.bck");
    EXPECT_EQ(Found("run.bck", &complete), (Volumes{{1, State::Present}, {2, State::Missing}, {3, State::Present}}));
    EXPECT_FALSE(complete);

    // Another run's volume under the middle name, and a damaged one.
    const TContentHash other = WriteFirst("other.bck", false, 2);
    WriteLater("run_2.bck", 2, false, other);
    EXPECT_EQ(Found("run.bck", &complete), (Volumes{{1, State::Present}, {2, State::Foreign}, {3, State::Present}}));
    EXPECT_FALSE(complete);
    WriteLater("run_2.bck", 2, false, seal);
    std::string damaged = ReadFile(scratch_.Path() / "run_2.bck");
    damaged[damaged.size() - 20] ^= 1;  // the trailer's own hash: its mark still claims the volume
    WriteFile(scratch_.Path() / "run_2.bck", damaged);
    EXPECT_EQ(Found("run.bck", &complete), (Volumes{{1, State::Present}, {2, State::Damaged}, {3, State::Present}}));
    EXPECT_FALSE(complete);
    // Without a trailer, anyone's archive: never taken for the run's.
    WriteFile(scratch_.Path() / "run_2.bck", Body('d'));
    EXPECT_EQ(Found("run.bck", &complete), (Volumes{{1, State::Present}, {2, State::Foreign}, {3, State::Present}}));

    // A user's own archive under the middle name, its trailer damaged: it claims no volume, so it is nobody's.
    std::string plain = Body('p') + EncodeTrailer({{0, {9, 9}, {9, 9}}});
    plain[plain.size() - 20] ^= 1;
    WriteFile(scratch_.Path() / "run_2.bck", plain);
    EXPECT_EQ(Found("run.bck", &complete), (Volumes{{1, State::Present}, {2, State::Foreign}, {3, State::Present}}));
    EXPECT_FALSE(complete);

    // A damaged first trailer still finds its run by the seal it claims: never a run of one.
    WriteLater("run_2.bck", 2, false, seal);
    std::string first = ReadFile(scratch_.Path() / "run.bck");
    first[first.size() - 25] ^= 1;  // inside its one entry, the seal after it intact
    WriteFile(scratch_.Path() / "run.bck", first);
    EXPECT_EQ(Found("run.bck", &complete), (Volumes{{1, State::Damaged}, {2, State::Present}, {3, State::Present}}));
    EXPECT_FALSE(complete);

    // No volume marked last: the one that should follow is missing.
    seal = WriteFirst("cut.bck");
    WriteLater("cut_2.bck", 2, false, seal);
    EXPECT_EQ(Found("cut.bck", &complete), (Volumes{{1, State::Present}, {2, State::Present}, {3, State::Missing}}));
    EXPECT_FALSE(complete);
    // Files that are nobody's volume never make the run look longer, however large their number.
    WriteFile(scratch_.Path() / "cut_4294967295.bck", "");
    WriteFile(scratch_.Path() / "cut_3000000.bck", Body('e') + EncodeTrailer({}));
    EXPECT_EQ(Found("cut.bck", &complete), (Volumes{{1, State::Present}, {2, State::Present}, {3, State::Missing}}));
}

}  // namespace
