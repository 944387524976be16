// The history sets as the settings tree keeps them: each a child element of
// the history element, captioned with the set's name, its values those of
// THistorySet. The sets keep the order they were created in; names are
// unique and compared as exact bytes. Reading never throws: a value that
// does not read as its number counts as its default (THistorySet::Read).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/Settings.h"

class TVELConfigElement;

struct TNamedHistorySet {
    std::string Name;
    THistorySet Values;
};

// The names of the sets below `historyRoot`, in stored order.
std::vector<std::string> HistorySetNames(const TVELConfigElement& historyRoot);

// Every set with its values, in stored order.
std::vector<TNamedHistorySet> ReadHistorySets(const TVELConfigElement& historyRoot);

// The values of the set called `name`; none when there is no such set.
std::optional<THistorySet> FindHistorySet(const TVELConfigElement& historyRoot, std::string_view name);

// Adds the set after the others, its values in the order Dest, Source, IMask,
// EMask, Time, Compress. The name must be new (the tree throws otherwise).
void AddHistorySet(TVELConfigElement& historyRoot, const std::string& name, const THistorySet& values);

// Replaces the values of an existing set where they stand and adds the
// missing ones; false (and nothing written) when there is no such set.
bool OverwriteHistorySet(TVELConfigElement& historyRoot, std::string_view name, const THistorySet& values);

// Removes the set with all its values; false when there is no such set.
bool RemoveHistorySet(TVELConfigElement& historyRoot, std::string_view name);

// The name of the set that holds what the window shows: the four texts and
// the age limit's text equal byte for byte, and the same compression type
// (the up-down position plays no part). When several sets do, the last in
// stored order; none when no set does.
std::optional<std::string> MatchingHistorySet(const TVELConfigElement& historyRoot, const THistorySet& shown);

// The compression type a run of a set uses, read as the window reads a set
// it loads, so that both front ends run a set alike: a stored Stored or
// Depth256, the window's two choices, is taken; any other value, a type the
// window does not offer or no type at all, leaves `current`, the choice in
// force (the settings' BackupCompress until a set changes it).
TCompressType HistorySetCompress(int32_t stored, TCompressType current);
