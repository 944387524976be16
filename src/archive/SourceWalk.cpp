/*
 * Walks a source tree depth first and hands each entry it takes or passes over to the visitor.
 * Folder checks a folder and keeps the chain of open ones; Entries lists it, deals with its files
 * through Files and File, then calls Folder again for each subfolder. A false from the visitor is
 * returned up through every level at once, so nothing more is handed over after it.
 */
#include "archive/SourceWalk.h"

#include <algorithm>

#include "archive/ArchiveNames.h"
#include "archive/ArchiveStream.h"
#include "platform/WorkFile.h"
#include "util/MatchMask.h"

namespace {

// An empty prefix is the source itself, so its entries get no leading '/': "" and "a.txt" give
// "a.txt", "d" and "a.txt" give "d/a.txt".
std::string Join(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "/" + name;
}

// File asks only for links that did not end at a file inside, so FileInside is listed just to make
// the switch cover it.
TSkipReason SkipOfLink(LinkEnd end) {
    switch (end) {
        case LinkEnd::Directory:
            return TSkipReason::FolderLink;
        case LinkEnd::Outside:
            return TSkipReason::LinkOutside;
        case LinkEnd::Nowhere:
            return TSkipReason::LinkNowhere;
        case LinkEnd::NotRegular:
            return TSkipReason::LinkNotRegular;
        case LinkEnd::Unexamined:
        case LinkEnd::FileInside:
            break;
    }
    return TSkipReason::Unexamined;
}

class TSourceWalk {
public:
    TSourceWalk(const TSourceSelection& selection, TSourceVisitor& visitor)
        : selection_(selection), visitor_(visitor) {}

    bool Folder(const std::string& relative, const TDirectoryHandle& directory) {
        auto id = directory.Id();
        if (!id) return visitor_.Skip(relative, TSkipReason::FolderUnreadable);
        // The source itself is exempt, so a backup whose archive folder is the source still walks
        // it. With no ArchiveFolder set the comparison is false, since `id` holds a value here.
        if (!relative.empty() && id == selection_.ArchiveFolder)
            return visitor_.Skip(relative, TSkipReason::ArchiveFolder);
        // Only the folders above this one are compared, not all those visited: with A and B open,
        // meeting A again below B ends there, while a folder reachable at two separate places is
        // walked at both.
        if (std::find(chain_.begin(), chain_.end(), *id) != chain_.end())
            return visitor_.Skip(relative, TSkipReason::LinkBack);
        chain_.push_back(*id);
        const bool going = Entries(relative, directory);
        chain_.pop_back();
        return going;
    }

private:
    bool Entries(const std::string& relative, const TDirectoryHandle& directory) {
        auto entries = directory.List();
        if (!entries) return visitor_.Skip(relative, TSkipReason::FolderUnreadable);
        // Files returns before any subfolder is entered, so one folder's FilesAhead and FilesDone
        // never enclose another's.
        if (!Files(relative, directory, *entries)) return false;
        for (const TDirectoryEntry& entry : *entries) {
            if (entry.Kind != EntryKind::Directory) continue;
            const std::string path = Join(relative, entry.Name);
            bool going;
            // Asked before the masks, so a link to a folder is told as a link even where an
            // exclude mask names it.
            if (entry.IsLink)
                going = visitor_.Skip(path, TSkipReason::FolderLink);
            else if (MatchFolderMaskList(MaskName(entry.Name), selection_.ExcludeMasks))
                going = visitor_.Skip(path, TSkipReason::ExcludedFolder);
            else
                going = Folder(path, directory.OpenDirectory(entry.Name));
            if (!going) return false;
        }
        return true;
    }

    bool Files(const std::string& relative, const TDirectoryHandle& directory,
               const std::vector<TDirectoryEntry>& entries) {
        // The masks are matched once per entry; the second loop goes by these answers, so it
        // agrees with the names announced.
        std::vector<char> chosen(entries.size());
        std::vector<std::string> ahead;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const TDirectoryEntry& entry = entries[i];
            chosen[i] = entry.Kind != EntryKind::Directory && entry.Kind != EntryKind::Unexamined && Chosen(entry);
            if (chosen[i] && entry.Kind == EntryKind::File && !entry.IsLink) ahead.push_back(entry.Name);
        }
        visitor_.FilesAhead(directory, std::move(ahead));
        // The destructor runs on the early return as well, so each FilesAhead gets its FilesDone
        // even when the visitor ends the walk.
        struct TFilesDone {
            TSourceVisitor& Visitor;
            ~TFilesDone() { Visitor.FilesDone(); }
        } filesDone{visitor_};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const TDirectoryEntry& entry = entries[i];
            if (entry.Kind == EntryKind::Directory) continue;
            bool going = true;
            if (entry.Kind == EntryKind::Unexamined)
                going = visitor_.Skip(Join(relative, entry.Name), TSkipReason::Unexamined);
            else if (chosen[i])
                going = File(Join(relative, entry.Name), directory, entry);
            if (!going) return false;
        }
        return true;
    }

    bool Chosen(const TDirectoryEntry& entry) const {
        // Never the user's: a file of this run or another on its way to its name.
        if (entry.Kind == EntryKind::File && !entry.IsLink && IsWorkFileName(entry.Name)) return false;
        // An exclude mask wins over an include mask. A file refused here is dropped without a
        // Skip.
        const std::string maskName = MaskName(entry.Name);
        return MatchMaskList(maskName, selection_.IncludeMasks) && !MatchMaskList(maskName, selection_.ExcludeMasks);
    }

    bool File(const std::string& relative, const TDirectoryHandle& folder, const TDirectoryEntry& entry) {
        TResolvedLink link;
        if (entry.IsLink) {
            // Folder pushes before it calls Entries, so the chain is not empty here and its front
            // is the source, the bound for what counts as inside.
            link = folder.ResolveLink(entry.Name, chain_.front());
            if (link.End != LinkEnd::FileInside) return visitor_.Skip(relative, SkipOfLink(link.End));
        } else if (entry.Kind != EntryKind::File) {
            return visitor_.Skip(relative, TSkipReason::NotRegular);
        }
        std::string archiveName;
        switch (ToArchiveName(relative, archiveName)) {
            case NameProblem::Backslash:
                return visitor_.Skip(relative, TSkipReason::NameBackslash);
            case NameProblem::NotShiftJis:
                return visitor_.Skip(relative, TSkipReason::NameNotShiftJis);
            case NameProblem::None:
                break;
        }
        // Measured on the converted name, whose length in bytes can differ from that of
        // `relative`.
        if (archiveName.size() > kLongestName) return visitor_.Skip(relative, TSkipReason::NameTooLong);
        // A link is recorded under its own path but opened where it leads. `link` ends with this
        // call, so the visitor must not keep the reference to its folder.
        return entry.IsLink ? visitor_.Store(relative, archiveName, link.Folder, link.Name)
                            : visitor_.Store(relative, archiveName, folder, entry.Name);
    }

    const TSourceSelection& selection_;
    TSourceVisitor& visitor_;
    // The folders the walk is in, the source first.
    std::vector<TDirectoryId> chain_;
};

}  // namespace

bool WalkSource(const TDirectoryHandle& root, const TSourceSelection& selection, TSourceVisitor& visitor) {
    return TSourceWalk(selection, visitor).Folder("", root);
}
