#include "ui/ComboBox.h"

#include "ui/WidgetText.h"

#include <QCompleter>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace {

constexpr int kBytesRole = Qt::UserRole;

}  // namespace

TComboBox::TComboBox(QWidget* parent, bool editable, bool sorted) : QComboBox(parent), sorted_(sorted) {
    setEditable(editable);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    if (editable) {
        lineEdit()->setMaxLength(32767);
        // Qt's own completer writes the rest of a matching entry into the
        // box, and at the end of the entry takes an entry in other letter
        // case for the typed text: a path typed as the start of a recent one
        // would run as that one. Entries are only offered in a pop-up, and
        // only those that start with the typed text in its exact case.
        completer()->setCompletionMode(QCompleter::PopupCompletion);
        completer()->setCaseSensitivity(Qt::CaseSensitive);
        // Only a new text is a change: Qt also reports an entry as picked when
        // the focus leaves a box whose text equals an entry, as it does when a
        // run disables the boxes one after the other.
        connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
            if (!quiet_ && OnChange) OnChange();
        });
    } else {
        connect(this, &QComboBox::activated, this, [this] {
            if (OnChange) OnChange();
        });
    }
}

void TComboBox::Quietly(const std::function<void()>& set) {
    const bool wasQuiet = std::exchange(quiet_, true);
    set();
    quiet_ = wasQuiet;
}

std::vector<std::string> TComboBox::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i) items.push_back(Item(i));
    return items;
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    std::vector<std::string> ordered = items;
    if (sorted_) std::sort(ordered.begin(), ordered.end());
    const QString typed = currentText();
    Quietly([&] {
        clear();
        for (const auto& item : ordered) addItem(ToQString(item), QByteArray::fromStdString(item));
        if (isEditable()) setEditText(typed);
    });
}

std::string TComboBox::Item(int index) const { return itemData(index, kBytesRole).toByteArray().toStdString(); }

void TComboBox::DeleteItem(int index) {
    const QString typed = currentText();
    Quietly([&] {
        removeItem(index);
        if (isEditable()) setEditText(typed);
    });
}

std::optional<std::string> TComboBox::Text() const {
    const int index = currentIndex();
    if (index >= 0 && itemText(index) == currentText()) return Item(index);
    if (!isEditable()) return std::string();
    return FromQString(currentText());
}

void TComboBox::SetText(const std::string& text) {
    Quietly([&] {
        if (isEditable()) {
            setEditText(ToQString(text));
        } else {
            setCurrentIndex(findData(QByteArray::fromStdString(text), kBytesRole));
        }
    });
}

void TComboBox::SetItemIndex(int index) {
    Quietly([&] {
        setCurrentIndex(index);
        if (isEditable() && index >= 0) setEditText(itemText(index));
    });
}

QColor TComboBox::FontColor() const { return palette().color(QPalette::Active, QPalette::Text); }

void TComboBox::SetFontColor(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(QPalette::Active, QPalette::Text, color);
    colors.setColor(QPalette::Inactive, QPalette::Text, color);
    colors.setColor(QPalette::Active, QPalette::ButtonText, color);
    colors.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    setPalette(colors);
}

void TComboBox::SetBackgroundColor(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(QPalette::Base, color);
    colors.setColor(QPalette::Button, color);
    setPalette(colors);
}
