/*
 * Keeps named sets of run inputs as child elements of a settings element and finds which one
 * matches the values shown. Nothing is held between calls: each function works on the tree it is
 * given, so a result is a copy that later edits of the tree do not reach. The conversion of a
 * single set is left to THistorySet::Read and Write, so a new field needs both of them and
 * SameHistoryValues.
 */
#include "run/HistorySets.h"

#include "config/VelConfig.h"

namespace {

bool SameHistoryValues(const THistorySet& stored, const THistorySet& shown) {
    // The texts are compared rather than the numbers they stand for, so an age limit shown as "07"
    // does not match a stored "7".
    return stored.Dest == shown.Dest && stored.Source == shown.Source && stored.IMask == shown.IMask &&
           stored.EMask == shown.EMask && stored.Time.Text == shown.Time.Text && stored.Compress == shown.Compress;
}

}  // namespace

std::vector<std::string> HistorySetNames(const TVELConfigElement& historyRoot) {
    std::vector<std::string> names;
    for (int32_t index = 0; index < historyRoot.ElementCount(); ++index)
        names.push_back(historyRoot.Elements(index)->Caption());
    return names;
}

std::vector<TNamedHistorySet> ReadHistorySets(const TVELConfigElement& historyRoot) {
    std::vector<TNamedHistorySet> sets;
    for (int32_t index = 0; index < historyRoot.ElementCount(); ++index) {
        const TVELConfigElement& set = *historyRoot.Elements(index);
        sets.push_back({set.Caption(), THistorySet::Read(set)});
    }
    return sets;
}

std::optional<THistorySet> FindHistorySet(const TVELConfigElement& historyRoot, std::string_view name) {
    const TVELConfigElement* set = historyRoot.FindElement(name);
    if (!set) return std::nullopt;
    return THistorySet::Read(*set);
}

void AddHistorySet(TVELConfigElement& historyRoot, const std::string& name, const THistorySet& values) {
    values.Write(*historyRoot.AddElement(name));
}

bool OverwriteHistorySet(TVELConfigElement& historyRoot, std::string_view name, const THistorySet& values) {
    TVELConfigElement* set = historyRoot.FindElement(name);
    if (!set) return false;
    values.Write(*set);
    return true;
}

bool RemoveHistorySet(TVELConfigElement& historyRoot, std::string_view name) {
    TVELConfigElement* set = historyRoot.FindElement(name);
    if (!set) return false;
    set->Remove();
    return true;
}

std::optional<std::string> MatchingHistorySet(const TVELConfigElement& historyRoot, const THistorySet& shown) {
    std::optional<std::string> match;
    // The loop runs on after a hit, so a later equal set overwrites an earlier one.
    for (const TNamedHistorySet& set : ReadHistorySets(historyRoot))
        if (SameHistoryValues(set.Values, shown)) match = set.Name;
    return match;
}

TCompressType HistorySetCompress(int32_t stored, TCompressType current) {
    for (TCompressType offered : {TCompressType::Stored, TCompressType::Depth256})
        if (stored == static_cast<int32_t>(offered)) return offered;
    return current;
}
