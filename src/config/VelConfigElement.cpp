/*
 * Implements the nodes of the configuration tree: values, elements, and the ownership between
 * them. An element keeps raw pointers in two lists that do not own them, so the code here pairs
 * every insertion with a later delete. Lookups scan the lists by exact name, and adding or
 * renaming goes through them first to keep names unique. The typed reads and writes are
 * conversions on top of the same stored text.
 */
#include "config/VelConfig.h"

#include <limits>
#include <vector>

#include "config/ConfigExceptions.h"
#include "config/IntegerText.h"
#include "util/Encoding.h"

namespace {

// The duplicate messages quote the name between two fixed pieces.
[[noreturn]] void RaiseDuplicate(std::string_view opening, const std::string& name) {
    throw Exception(std::string(opening) + name + SjisLiteral("' が重複しています。"));
}

template <class Item>
Item* ItemAt(const TVELConfigEVList& list, int32_t index) {
    // The list holds untyped pointers, so Item must be the type that AddOwned stored there. An
    // index out of range raises EListError in Items.
    return static_cast<Item*>(list.Items(index));
}

// Only a missing value yields the default; text that does not convert raises instead. Number sets
// the range: "2147483648" raises through ReadInteger but reads normally through ReadInt64.
template <class Number>
Number ReadNumber(const TVELConfigValue* value, Number defaultValue) {
    if (value == nullptr) return defaultValue;
    auto number =
        ParseIntegerText(value->Text(), std::numeric_limits<Number>::min(), std::numeric_limits<Number>::max());
    if (!number) throw EConvertError("'" + value->Text() + SjisLiteral("' は整数ではありません"));
    return static_cast<Number>(*number);
}

}  // namespace

// Appends a new object to one of the element's lists; if the list cannot grow
// the object is freed again.
template <class Item>
Item* TVELConfigElement::AddOwned(TVELConfigEVList& list, Item* item) {
    // Until Add succeeds nothing but this function knows the new object, so a failure to grow the
    // list would leak it.
    try {
        list.Add(item);
    } catch (...) {
        delete item;
        throw;
    }
    return item;
}

// ---- TVELConfigValue ----

TVELConfigValue::TVELConfigValue(TVELConfigElement* element, std::string name, std::string text)
    : FElement(element), FName(std::move(name)), FText(std::move(text)) {}

void TVELConfigValue::SetName(const std::string& name) {
    if (name == FName) return;
    // The unchanged name has already returned, so a hit here is a different value of the same
    // element. The check comes before the assignment, which leaves the old name in place when it
    // raises.
    if (FElement->FindValue(name) != nullptr) RaiseDuplicate("TVELConfigValue: Name `", name);
    FName = name;
}

void TVELConfigValue::SetText(const std::string& text) { FText = text; }

void TVELConfigValue::Append(std::string_view text) { FText.append(text); }

// The element deletes this object during the call, so no member may be touched after it.
void TVELConfigValue::Remove() { FElement->RemoveValue(this); }

// ---- TVELConfigElement ----

TVELConfigElement::TVELConfigElement(TVELConfigElement* parent, std::string caption)
    : FCaption(std::move(caption)), FParent(parent) {}

// A hostile file can nest elements far deeper than the stack allows, so the
// subtree is taken apart with a work list instead of recursion: every element
// is emptied of its children before it is deleted.
TVELConfigElement::~TVELConfigElement() {
    std::vector<TVELConfigElement*> pending;
    auto takeChildren = [&pending](TVELConfigEVList& children) {
        // The pointers are copied out before the list is emptied. Emptying runs from the back
        // because deleting the last item shifts nothing, while deleting from the front would move
        // all the rest each time.
        for (int32_t i = 0; i < children.Count(); ++i) pending.push_back(ItemAt<TVELConfigElement>(children, i));
        while (children.Count() > 0) children.Delete(children.Count() - 1);
    };
    takeChildren(FElements);
    while (!pending.empty()) {
        TVELConfigElement* element = pending.back();
        pending.pop_back();
        // Once its children have moved to the work list, the element's own destructor finds none,
        // so destructor calls nest just one level deep however deep the tree is.
        takeChildren(element->FElements);
        delete element;
    }
    // Values have no children, so a plain loop frees them; the list's destructor releases only its
    // array of pointers.
    for (int32_t i = 0; i < FValues.Count(); ++i) delete ItemAt<TVELConfigValue>(FValues, i);
}

void TVELConfigElement::SetCaption(const std::string& caption) {
    if (caption == FCaption) return;
    // The root has no parent and therefore no siblings to clash with, so it takes any caption.
    if (FParent != nullptr && FParent->FindElement(caption) != nullptr) {
        RaiseDuplicate("TVELConfigElement: Caption '", caption);
    }
    FCaption = caption;
}

TVELConfigValue* TVELConfigElement::Values(int32_t index) const { return ItemAt<TVELConfigValue>(FValues, index); }

TVELConfigElement* TVELConfigElement::Elements(int32_t index) const {
    return ItemAt<TVELConfigElement>(FElements, index);
}

TVELConfigValue* TVELConfigElement::AddValue(const std::string& name, const std::string& text) {
    if (FindValue(name) != nullptr) RaiseDuplicate("TVELConfigElement: AddValue->Name `", name);
    return AddOwned(FValues, new TVELConfigValue(this, name, text));
}

TVELConfigElement* TVELConfigElement::AddElement(const std::string& caption) {
    if (FindElement(caption) != nullptr) RaiseDuplicate("TVELConfigElement: AddElement->Caption `", caption);
    return AddOwned(FElements, new TVELConfigElement(this, caption));
}

TVELConfigValue* TVELConfigElement::FindValue(std::string_view name) const {
    for (int32_t i = 0; i < FValues.Count(); ++i) {
        TVELConfigValue* value = ItemAt<TVELConfigValue>(FValues, i);
        if (value->Name() == name) return value;
    }
    return nullptr;
}

TVELConfigElement* TVELConfigElement::FindElement(std::string_view caption) const {
    for (int32_t i = 0; i < FElements.Count(); ++i) {
        TVELConfigElement* element = ItemAt<TVELConfigElement>(FElements, i);
        if (element->Caption() == caption) return element;
    }
    return nullptr;
}

void TVELConfigElement::Remove() {
    // The root belongs to the file object, not to a list, so it cannot be removed this way.
    if (FParent == nullptr) throw Exception(SjisLiteral("TVELConfigElement: Remove 親なしは、削除不可能です。"));
    FParent->RemoveElement(this);
}

void TVELConfigElement::RemoveValue(TVELConfigValue* value) {
    // Unlinking comes first: if the value is not in this element's list, Remove raises and nothing
    // is deleted. It also keeps the list from holding a dangling pointer.
    FValues.Remove(value);
    delete value;
}

void TVELConfigElement::RemoveElement(TVELConfigElement* element) {
    // The same order as in RemoveValue; the delete then takes the whole subtree with it.
    FElements.Remove(element);
    delete element;
}

void TVELConfigElement::ExchangeValues(int32_t index1, int32_t index2) { FValues.Exchange(index1, index2); }

void TVELConfigElement::ExchangeElements(int32_t index1, int32_t index2) { FElements.Exchange(index1, index2); }

std::string TVELConfigElement::ReadString(std::string_view name, const std::string& defaultText) const {
    const TVELConfigValue* value = FindValue(name);
    return value != nullptr ? value->Text() : defaultText;
}

int32_t TVELConfigElement::ReadInteger(std::string_view name, int32_t defaultValue) const {
    return ReadNumber(FindValue(name), defaultValue);
}

int64_t TVELConfigElement::ReadInt64(std::string_view name, int64_t defaultValue) const {
    return ReadNumber(FindValue(name), defaultValue);
}

void TVELConfigElement::WriteString(const std::string& name, const std::string& text) {
    // An existing value is changed in place and keeps its position and its pointer; a new one goes
    // to the end of the list.
    if (TVELConfigValue* value = FindValue(name)) {
        value->SetText(text);
    } else {
        AddValue(name, text);
    }
}

void TVELConfigElement::WriteInteger(const std::string& name, int32_t value) {
    WriteString(name, std::to_string(value));
}

void TVELConfigElement::WriteInt64(const std::string& name, int64_t value) { WriteString(name, std::to_string(value)); }
