// The window and the command line are two faces of one backup run: for the
// same tree and the same choices they must write the same archive and report
// and count the same files.
#include "AppTestSupport.h"

#include "ui/ComboBox.h"
#include "ui/ShadowLabel.h"
#include "ui/SpeedButton.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;

std::string OnlyArchiveIn(const fs::path& folder) {
    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(folder)) archives.push_back(entry.path());
    return archives.size() == 1 ? archives[0].string() : "";
}

// The report as a terminal shows it, with '/' between the parts of names and
// one destination's name put for another.
std::string AsOnTerminal(const std::string& sjisReport, const std::string& from, const std::string& to) {
    std::string text = Utf8(sjisReport);
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
    std::replace(text.begin(), text.end(), '\\', '/');
    for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    return text;
}

TEST(FrontEnds, WindowAndCommandLineWriteTheSameArchiveReportAndCounts) {
    TFormHarness harness;
    const fs::path root = harness.Scratch.Path();
    WriteFile(root / "Project" / "main.cpp", std::string(3000, 'x') + "int main() {}\n");
    WriteFile(root / "Project" / "doc" / "説明.txt", "line\nline\n");
    WriteFile(root / "Project" / "skip.obj", "object");
    // Both runs record last-access times; one read beforehand sets them, and
    // the usual relatime mount leaves them alone within the day after.
    for (const auto& entry : fs::recursive_directory_iterator(root / "Project"))
        if (entry.is_regular_file()) ReadFile(entry.path());
    fs::create_directories(root / "window");
    fs::create_directories(root / "cli");

    TMainForm& form = *harness.Form;

    TMainFormControls& c = form.Controls();
    c.DestComboBox->SetText(harness.Scratch.Sjis("window"));
    c.SourceComboBox->SetText(harness.Scratch.Sjis("Project"));
    c.IMaskComboBox->SetText("*.*");
    c.EMaskComboBox->SetText("*.obj");
    c.TimeEd->setText("-1");
    c.CompressType3SB->click();
    c.BackupBtn->click();
    ASSERT_TRUE(harness.Services.Boxes.empty()) << Utf8(harness.Services.Boxes[0].Text);

    const fs::path output = root / "cli-output.txt";
    const std::string command = std::string("'") + SORVANE_CLI + "' backup -v --source '" +
                                (root / "Project").string() + "' --dest '" + (root / "cli").string() +
                                "' --exclude '*.obj' --compress 3 --keep-days -1 > '" + output.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(output);

    const std::string windowArchive = OnlyArchiveIn(root / "window" / "Project");
    const std::string cliArchive = OnlyArchiveIn(root / "cli" / "Project");
    ASSERT_FALSE(windowArchive.empty());
    ASSERT_FALSE(cliArchive.empty());
    EXPECT_EQ(ReadFile(windowArchive), ReadFile(cliArchive));

    const std::string status = Utf8(c.ProgLabel->Caption());
    EXPECT_EQ(status, "2個のファイルをバックアップしました。");
    const std::string report = AsOnTerminal(form.Settings().Statistics.LastBackupReport, windowArchive, cliArchive);
    EXPECT_EQ(ReadFile(output), report + "\n" + status + "\n") << "the report line by line as the run writes it";
}

}  // namespace
