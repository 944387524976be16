// The controls of the main window under the names of the window design,
// in one place. The window builds them on its three panels (MainForm.cpp)
// and owns them as Qt children; this struct only points at them. Held by the
// window, handed to its feedback, reached from tests through Controls().
#pragma once

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TCGauge;
class TComboBox;
class TShadowLabel;
class TSpeedButton;
class TUpDown;

struct TMainFormControls {
    // Top panel.
    QFrame* TopPanel = nullptr;
    QLabel* Label6 = nullptr;
    TComboBox* HistoryComboBox = nullptr;
    QPushButton* NewSaveBtn = nullptr;
    QPushButton* OverwriteBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    TSpeedButton* HideBtn = nullptr;

    // Settings area.
    QFrame* ClientPanel = nullptr;
    QLabel* DestLabel = nullptr;
    TComboBox* DestComboBox = nullptr;
    QPushButton* BrowseButton1 = nullptr;
    QLabel* SourceLabel = nullptr;
    // The source label's context menu: プレビュー.
    QMenu* SourceLabelMenu = nullptr;
    TComboBox* SourceComboBox = nullptr;
    QPushButton* BrowseButton2 = nullptr;
    QGroupBox* IncludeGroupBox = nullptr;
    TComboBox* IMaskComboBox = nullptr;
    QPushButton* IMaskEditBtn = nullptr;
    QGroupBox* ExcludeGroupBox = nullptr;
    TComboBox* EMaskComboBox = nullptr;
    QPushButton* EMaskEditBtn = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* TimeEd = nullptr;
    TUpDown* TimeUD = nullptr;
    QLabel* TimeLabel = nullptr;
    QLabel* CompressTypeLb = nullptr;
    // The tag of CompressTypeLb: the compression type chosen (0 or 3), the
    // tag of the speed button that is down.
    int CompressTypeLbTag = 0;
    TSpeedButton* CompressType0SB = nullptr;
    TSpeedButton* CompressType3SB = nullptr;

    // Bottom panel.
    QFrame* BottomPanel = nullptr;
    QLabel* WorkImage = nullptr;
    QLabel* StopImage = nullptr;
    QLabel* SorvaneImage = nullptr;
    TShadowLabel* ProgLabel = nullptr;
    QFrame* GaugeParentPanel = nullptr;
    QFrame* GaugePanel = nullptr;
    TCGauge* Gauge = nullptr;
    TSpeedButton* GaugeCancelBtn = nullptr;
    QCheckBox* AutoBackupCheckBox = nullptr;
    QLineEdit* TimerEd = nullptr;
    TUpDown* TimerUD = nullptr;
    QLabel* TimerLb = nullptr;
    QPushButton* BackupBtn = nullptr;
    QPushButton* AllBackupBtn = nullptr;
    QPushButton* RestoreBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
};
