// The mask list editor (TEMaskEditDlg), for every mask line of the program:
// the include and exclude masks of the main window and the line-count mask
// of the statistics dialog. A line of masks is shown one mask per row, which
// the user may add to, replace and remove from, and the edited line is
// handed back. A caller may offer a preview of what the edited line would
// select (OfferPreview): the editor then shows a button that hands the
// caller the line as OK would give it, without closing.
// It knows nothing of what masks mean; it splits at every ';' byte (a byte
// no Shift-JIS character holds as its second byte) and joins with ';'.
//
// Each row keeps its Shift-JIS bytes and is never rebuilt from what the list
// shows, so bytes that form no character (shown as U+FFFD) come back as they
// went in. Only a typed mask is converted, and one that Shift-JIS cannot hold
// is refused with a message.
#pragma once

#include "ui/FormShow.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class TAppServices;
class TSpeedButton;

class TEMaskEditDlg : public TFormShow<QDialog> {
public:
    TEMaskEditDlg(TAppServices& services, QWidget* owner);

    // Shows `masks` as rows, modally, centred on the screen. On OK gives the
    // rows, each trimmed, joined by ';' (a final ';' of `masks` is so lost, a
    // first one kept); otherwise `masks` byte for byte.
    std::string Execute(const std::string& masks);

    // The rows in list order, as they stand.
    std::vector<std::string> Rows() const;
    // Shows PreviewBtn, which calls `preview` with the rows joined as OK
    // joins them; for the next Execute of this editor.
    void OfferPreview(std::function<void(const std::string& masks)> preview);

    void FormShow() override;
    void MaskListBoxClick();
    void AddBtnClick();
    void ReplaceBtnClick();
    void RemoveBtnClick();
    void PreviewBtnClick();

    QListWidget* MaskListBox;
    QLineEdit* MaskEdit;
    TSpeedButton* AddBtn;
    TSpeedButton* ReplaceBtn;
    TSpeedButton* RemoveBtn;
    QPushButton* PreviewBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    // The selected row's index, -1 when none is.
    int SelectedIndex() const;
    // Selects as the program does, which is no click of the user's.
    void SelectRow(int row);
    // The trimmed mask typed into MaskEdit; empty when there is none or it
    // was refused.
    std::string TypedMask();

    TAppServices& services_;
    std::function<void(const std::string& masks)> preview_;
};
