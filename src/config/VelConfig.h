// The configuration store: a tree of named elements holding named text values,
// reached by paths such as /TOP/History/Work, kept on disk as one Shift-JIS
// text file. Every element owns its values and child elements; the file object
// owns the root. Objects are created and destroyed only through the tree's own
// operations, so their constructors and destructors are private.
//
// Names are unique within one collection of one element, compared as exact
// bytes; order is the order of insertion and survives a save and a load.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "config/FastList.h"

class TVELConfigElement;
class TVELConfigFile;

// The list class of an element's values and of its children.
class TVELConfigEVList : public TFastList {};

class TVELConfigValue {
public:
    TVELConfigValue(const TVELConfigValue&) = delete;
    TVELConfigValue& operator=(const TVELConfigValue&) = delete;

    TVELConfigElement* Element() const { return FElement; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& name);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& text);
    void Append(std::string_view text);
    // Destroys this value; it must not be used afterwards.
    void Remove();

private:
    friend class TVELConfigElement;
    TVELConfigValue(TVELConfigElement* element, std::string name, std::string text);
    virtual ~TVELConfigValue() = default;

    TVELConfigElement* FElement;
    std::string FName;
    std::string FText;
};

class TVELConfigElement {
public:
    TVELConfigElement(const TVELConfigElement&) = delete;
    TVELConfigElement& operator=(const TVELConfigElement&) = delete;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    TVELConfigElement* Parent() const { return FParent; }

    int32_t ValueCount() const { return FValues.Count(); }
    int32_t ElementCount() const { return FElements.Count(); }
    TVELConfigValue* Values(int32_t index) const;
    TVELConfigElement* Elements(int32_t index) const;

    TVELConfigValue* AddValue(const std::string& name, const std::string& text);
    TVELConfigElement* AddElement(const std::string& caption);
    TVELConfigValue* FindValue(std::string_view name) const;
    TVELConfigElement* FindElement(std::string_view caption) const;

    // Destroys this element with its subtree; it must not be used afterwards.
    void Remove();
    void RemoveValue(TVELConfigValue* value);
    void RemoveElement(TVELConfigElement* element);
    void ExchangeValues(int32_t index1, int32_t index2);
    void ExchangeElements(int32_t index1, int32_t index2);

    std::string ReadString(std::string_view name, const std::string& defaultText) const;
    int32_t ReadInteger(std::string_view name, int32_t defaultValue) const;
    int64_t ReadInt64(std::string_view name, int64_t defaultValue) const;
    void WriteString(const std::string& name, const std::string& text);
    void WriteInteger(const std::string& name, int32_t value);
    void WriteInt64(const std::string& name, int64_t value);

private:
    friend class TVELConfigFile;
    TVELConfigElement(TVELConfigElement* parent, std::string caption);
    virtual ~TVELConfigElement();
    template <class Item>
    static Item* AddOwned(TVELConfigEVList& list, Item* item);

    std::string FCaption;
    TVELConfigElement* FParent;
    TVELConfigEVList FValues;
    TVELConfigEVList FElements;
};

// Where the bytes of a load ended. The reader lets the end of the bytes close
// whatever is open, so a file cut short loads without an error; this is what
// tells it from a complete one. A cut inside a quoted text (of the tree or of
// a command) is named before one inside an element, as it also shortened a
// value. The command section has no end of its own to miss, and the program
// never writes one: outside a quoted text, a cut there is not seen.
enum class TVELConfigEnding {
    Complete,          // after the root's "}", or there was no tree
    InsideElement,     // an element was still open: its later values are missing
    InsideQuotedText,  // inside a value's quoted text: the value is shorter
};

class TVELConfigFile {
public:
    TVELConfigFile();
    TVELConfigFile(const TVELConfigFile&) = delete;
    TVELConfigFile& operator=(const TVELConfigFile&) = delete;
    virtual ~TVELConfigFile();

    TVELConfigElement* Root() const { return FRoot; }

    // Paths are '/'-separated; "!" makes the next character literal. A path
    // that starts with "/" and the root's caption is absolute, any other is
    // relative to the root. Returns null when the path names nothing.
    TVELConfigElement* GetElement(std::string_view path, bool create);
    TVELConfigValue* GetValue(std::string_view path, bool create);

    // fileName is a Shift-JIS path. The save replaces the file only once the
    // new content is completely on disk.
    void SaveToFile(const std::string& fileName) const;
    // A file that cannot be opened leaves the empty root "TOP".
    void LoadFromFile(const std::string& fileName);
    // The same with a native path, for files whose place Shift-JIS cannot
    // name (a home directory with such characters).
    void SaveToNativeFile(const std::filesystem::path& native) const;
    void LoadFromNativeFile(const std::filesystem::path& native);
    // The same load from bytes already in memory.
    void LoadFromBuffer(std::string_view bytes);
    // Where the last load's bytes ended; Complete before any load, for a file
    // that could not be opened, and for a load that raised.
    TVELConfigEnding LoadEnding() const { return FLoadEnding; }

private:
    void ResetRoot();

    TVELConfigElement* FRoot = nullptr;
    TVELConfigEnding FLoadEnding = TVELConfigEnding::Complete;
};
