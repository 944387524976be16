#include "config/FastList.h"

#include <cstdlib>
#include <limits>
#include <new>

#include "config/ConfigExceptions.h"
#include "util/Encoding.h"

namespace {

bool IsPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

[[noreturn]] void RaiseListError(const char* reason) {
    throw EListError(SjisLiteral(std::string("TFastList:\n  ") + reason));
}

}  // namespace

TFastList::~TFastList() { std::free(FItems); }

void TFastList::CheckIndex(int32_t index) const {
    if (index < 0 || index >= FCount) RaiseListError("インデックスの範囲が許される領域を超えています。");
}

// Reallocates the array to exactly `capacity` items; 0 releases it. Returns
// false, keeping the old array, when memory cannot be obtained.
bool TFastList::Resize(std::size_t capacity) {
    if (capacity == 0) {
        std::free(FItems);
        FItems = nullptr;
        return true;
    }
    void* moved = std::realloc(FItems, capacity * sizeof(void*));
    if (moved == nullptr) return false;
    FItems = static_cast<void**>(moved);
    return true;
}

void* TFastList::Items(int32_t index) const {
    CheckIndex(index);
    return FItems[index];
}

int32_t TFastList::IndexOf(const void* item) const {
    for (int32_t i = 0; i < FCount; ++i) {
        if (FItems[i] == item) return i;
    }
    RaiseListError("インデックスが見つかりません。");
}

int32_t TFastList::Add(void* item) {
    if (FCount == std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
    // 2^30 items double to 2^31: past the signed count, still a valid array size.
    if (FCount == 0 || IsPowerOfTwo(FCount)) {
        if (!Resize(FCount == 0 ? 1 : static_cast<std::size_t>(FCount) * 2)) throw std::bad_alloc();
    }
    FItems[FCount] = item;
    return FCount++;
}

void TFastList::Delete(int32_t index) {
    CheckIndex(index);
    for (int32_t i = index + 1; i < FCount; ++i) FItems[i - 1] = FItems[i];
    --FCount;
    // A failed cut keeps the larger array, which still holds every item.
    if (FCount == 0 || IsPowerOfTwo(FCount)) Resize(static_cast<std::size_t>(FCount));
}

void TFastList::Remove(const void* item) { Delete(IndexOf(item)); }

void TFastList::Exchange(int32_t index1, int32_t index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    void* first = FItems[index1];
    FItems[index1] = FItems[index2];
    FItems[index2] = first;
}
