/*
 * Lets the user pick one folder from a tree. SelectFolder runs the whole sequence: it builds the
 * dialog, places the tree with SetFolder, shows it with Execute and asks GetFolder only after OK.
 * Callers pass and receive Shift-JIS paths, while the inside works with native ones. Because the
 * model loads folders in the background, the place SetFolder chose is remembered and scrolled to
 * again whenever the layout changes.
 */
#include "dialogs/BrowseFolderDlg.h"

#include "dialogs/DialogControls.h"
#include "ui/AppServices.h"
#include "ui/CenterForm.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"
#include "util/FileNames.h"

#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The fixed geometries below fill this area with a margin of 8: 8 + 382 + 8 = 398 across, 298 + 23
// + 8 = 329 down.
constexpr int kClientWidth = 398;
constexpr int kClientHeight = 329;

// The absolute form of a Shift-JIS path; none for empty text or a path without native form.
std::optional<fs::path> FullPath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const std::optional<fs::path> native = NativePath(path);
    if (!native) return std::nullopt;
    std::error_code error;
    // Normalising works on the text alone: "/a/b/../c" becomes "/a/c" even if b is a link.
    // SetFolder compares paths, so it needs this form.
    fs::path full = fs::absolute(*native, error).lexically_normal();
    if (error) return std::nullopt;
    return full;
}

// The path itself when it is a directory, else its nearest parent that is.
fs::path NearestFolder(fs::path path) {
    // Taking an error code makes a failed check count as "not a directory" instead of throwing.
    // The climb ends at the latest at "/", which has no relative part.
    std::error_code error;
    while (path.has_relative_path() && !fs::is_directory(path, error)) path = path.parent_path();
    return path;
}

QTreeView* FolderTree(QWidget* parent, QFileSystemModel* folders) {
    auto* tree = new QTreeView(parent);
    tree->setModel(folders);
    for (int column = 1; column < folders->columnCount(); ++column) tree->hideColumn(column);
    tree->setHeaderHidden(true);
    tree->setIndentation(19);
    tree->setRootIsDecorated(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setUniformRowHeights(true);
    return tree;
}

}  // namespace

TBrowseFolderDlg::TBrowseFolderDlg(TAppServices& services, QWidget* owner)
    : QDialog(owner), services_(services), folders_(new QFileSystemModel(this)) {
    SetUpDialogForm(*this, kClientWidth, kClientHeight);
    folders_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    // The model fetches nothing until it has a root path. The view gets no root index, so "/"
    // itself appears as a row.
    folders_->setRootPath(QStringLiteral("/"));

    CaptionLb = new QLabel(this);
    CaptionLb->setGeometry(8, 8, 382, 16);
    SHTreeView = FolderTree(this, folders_);
    SHTreeView->setGeometry(8, 28, 382, 262);
    OkBtn = MakeButton(this, "&O K", {232, 298, 75, 23});
    OkBtn->setDefault(true);
    CancelBtn = MakeButton(this, "キャンセル", {315, 298, 75, 23});
    setTabOrder(SHTreeView, OkBtn);
    setTabOrder(OkBtn, CancelBtn);

    connect(SHTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SHTreeViewChange(); });
    connect(SHTreeView, &QTreeView::clicked, this, [this] { SHTreeViewClick(); });
    connect(folders_, &QFileSystemModel::layoutChanged, this, [this] { RevealFolder(); });
    connect(SHTreeView, &QTreeView::expanded, this, [this] { revealing_ = false; });
    connect(SHTreeView, &QTreeView::collapsed, this, [this] { revealing_ = false; });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    UpdateOkBtn();
}

void TBrowseFolderDlg::SetFolder(const std::string& path) {
    const std::optional<fs::path> folder = FullPath(path);
    const fs::path shown = NearestFolder(folder.value_or("/"));
    const QModelIndex index = folders_->index(QString::fromStdString(shown.string()));
    // With "/home/u/gone" asked for and only "/home/u" there, shown differs from folder: nothing
    // becomes current and "/home/u" is opened instead. Text without a usable path opens "/" the
    // same way.
    const bool found = folder && shown == *folder;
    SHTreeView->setCurrentIndex(found ? index : QModelIndex());
    if (!found) SHTreeView->expand(index);
    SHTreeView->scrollTo(index);  // opens its parents
    // Kept as a persistent index, which follows its row while others are inserted and sorted; a
    // plain one would go stale.
    shown_ = index;
    // Set last, because the expanding above can emit expanded, whose handler clears the flag.
    revealing_ = true;
    UpdateOkBtn();
}

bool TBrowseFolderDlg::Execute(const std::string& label) {
    setWindowTitle(Jp("フォルダの選択"));
    CaptionLb->setText(ToQString(label));
    CenterForm(*this, nullptr, true, true);
    return services_.ShowModal(*this) == QDialog::Accepted;
}

std::string TBrowseFolderDlg::GetFolder() const {
    const QModelIndex current = SHTreeView->currentIndex();
    if (!current.isValid()) return {};
    return SjisPath(QFile::encodeName(folders_->filePath(current)).toStdString()).value_or("");
}

void TBrowseFolderDlg::SHTreeViewChange() { UpdateOkBtn(); }

void TBrowseFolderDlg::SHTreeViewClick() { UpdateOkBtn(); }

void TBrowseFolderDlg::RevealFolder() {
    if (!revealing_) return;
    const QModelIndex current = SHTreeView->currentIndex();
    SHTreeView->scrollTo(current.isValid() ? current : QModelIndex(shown_), QAbstractItemView::PositionAtCenter);
}

// Tests the very path GetFolder would hand to the caller, so OK and the result cannot disagree
// about the selection.
void TBrowseFolderDlg::UpdateOkBtn() { OkBtn->setEnabled(IsExistingDirectory(GetFolder())); }

std::string BrowseFolder(TAppServices& services, QWidget* owner, const std::string& label, const std::string& initial) {
    std::string folder = initial;
    // The result can be ignored, as a cancel leaves folder at the initial path.
    SelectFolder(services, owner, label, folder);
    return folder;
}

bool SelectFolder(TAppServices& services, QWidget* owner, const std::string& label, std::string& folder) {
    TBrowseFolderDlg dialog(services, owner);
    dialog.SetFolder(folder);
    if (!dialog.Execute(label)) return false;
    folder = dialog.GetFolder();
    return true;
}
