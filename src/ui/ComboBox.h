// Drop-down box with Shift-JIS entries. Every entry keeps its exact bytes
// beside the text shown, so reading the list back never depends on a second
// conversion; only a typed text is converted, and it may fail.
#pragma once

#include <QComboBox>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TComboBox : public QComboBox {
public:
    // Editable: the user may type a text (a drop-down box); otherwise a list
    // to choose from. Sorted lists keep their entries in byte order.
    TComboBox(QWidget* parent, bool editable, bool sorted = false);

    std::vector<std::string> Items() const;
    void SetItems(const std::vector<std::string>& items);
    std::string Item(int index) const;
    void DeleteItem(int index);

    // The text in the box, or empty when it holds a character Shift-JIS
    // cannot hold.
    std::optional<std::string> Text() const;
    void SetText(const std::string& text);

    int ItemIndex() const { return currentIndex(); }
    // Also shows the entry when it was already the current one.
    void SetItemIndex(int index);

    QColor FontColor() const;
    void SetFontColor(const QColor& color);
    void SetBackgroundColor(const QColor& color);

    // Raised when the user changes the text, by typing or by picking an entry
    // that reads otherwise; in a list to choose from, at every pick. The
    // setters above never raise it.
    std::function<void()> OnChange;

private:
    // Runs `set` with OnChange held back.
    void Quietly(const std::function<void()>& set);

    bool sorted_;
    bool quiet_ = false;
};
