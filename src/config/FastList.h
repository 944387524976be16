// An ordered list of untyped pointers whose array is always the smallest power
// of two that holds Count items, so no capacity needs to be stored. The list
// never owns what its pointers point to.
#pragma once

#include <cstddef>
#include <cstdint>

class TFastList {
public:
    TFastList() = default;
    TFastList(const TFastList&) = delete;
    TFastList& operator=(const TFastList&) = delete;
    virtual ~TFastList();

    int32_t Count() const { return FCount; }
    void* Items(int32_t index) const;
    int32_t IndexOf(const void* item) const;
    int32_t Add(void* item);
    void Delete(int32_t index);
    void Remove(const void* item);
    virtual void Exchange(int32_t index1, int32_t index2);

private:
    void CheckIndex(int32_t index) const;
    bool Resize(std::size_t capacity);

    void** FItems = nullptr;
    int32_t FCount = 0;
};
