/*
 * Serves scores by slot number from one of two sources, chosen by whether pieces is empty:
 * numbered files opened on demand, or pieces held in memory. readPieces fills the list, and the
 * slot methods test it at each call. With pieces, the slot given to open, converted or heading
 * must lie from 0 to size() - 1, as it is used directly as an index.
 */
#include "conductor/player/ScoreList.h"

#include "conductor/score/ScoreReader.h"

bool ScoreList::readPieces(const std::vector<std::string>& paths,
                           const MidiToScore::Options& conversion) {
    // Reading into a separate vector leaves the present pieces untouched when a later file fails.
    std::vector<Piece> read(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!read[i].read(paths[i], conversion)) {
            error = read[i].getError();
            return false;
        }
    }
    pieces = std::move(read);
    later = conversion;
    later.beatList.clear();
    return true;
}

int ScoreList::size() const {
    return pieces.empty() ? kScoreFiles : static_cast<int>(pieces.size());
}

std::vector<std::string> ScoreList::names() const {
    std::vector<std::string> all;
    for (int slot = 0; slot < size(); ++slot) {
        all.push_back(pieces.empty() ? "score" + std::to_string(slot) + ".p"
                                     : pieces[static_cast<std::size_t>(slot)].getName());
    }
    return all;
}

bool ScoreList::open(int slot, ScoreReader& reader) const {
    if (pieces.empty()) {
        return reader.open("score" + std::to_string(slot) + ".p");
    }
    const Piece& piece = pieces[static_cast<std::size_t>(slot)];
    reader.openBytes(piece.getScore(), piece.getName());
    return true;
}

// The pointer leads into pieces, so a successful readPieces makes it invalid.
const Piece* ScoreList::converted(int slot) const {
    if (pieces.empty() || !pieces[static_cast<std::size_t>(slot)].isConverted()) {
        return nullptr;
    }
    return &pieces[static_cast<std::size_t>(slot)];
}

std::string ScoreList::heading(int slot) const {
    if (pieces.empty()) {
        return "SCORE" + std::to_string(slot) + "       ";
    }
    const Piece& piece = pieces[static_cast<std::size_t>(slot)];
    const std::string& conversion = piece.getConversion();
    return "SCORE " + piece.getName() + (conversion.empty() ? "" : "\n  " + conversion);
}

bool ScoreList::endsAfter(int slot) const {
    // With three pieces only slot 2 ends the list; the numbered files never do, and the player
    // wraps to slot 0.
    return !pieces.empty() && slot == size() - 1;
}
