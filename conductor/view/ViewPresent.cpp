/*
 * Turns the events taken from the feed into JSON text for the browsers and keeps what a later
 * snapshot needs. A call to apply first changes the stored fields, then has said build the message
 * from those fields rather than from the event, so that order must stay. The snapshot goes through
 * the same helpers, which gives a page one shape for both. Nothing here locks: ViewServer calls
 * apply and snapshot from its one loop thread.
 */
#include "conductor/view/ViewPresent.h"

#include "conductor/score/ScoreEvent.h"

namespace {

// The strikes a page marks on the antenna, the newest last.
constexpr std::size_t kStrikesKept = 24;

const char* dynamicsName(int dynamics) {
    switch (dynamics) {
        case FromStrike:
            return "strike";
        case FromHeight:
            return "height";
        case FromDial:
            return "dial";
        // Any value without a case of its own also goes out as "written".
        default:
            return "written";
    }
}

}  // namespace

nlohmann::json ViewPresent::pieceJson(const ViewPiece& piece) {
    nlohmann::json notes = nlohmann::json::array();
    for (const ScoreOutline::Note& note : piece.notes) {
        // Four bare values in braces make a JSON array, not an object, so a page reads a note by
        // position and reordering them changes the format.
        notes.push_back({note.beat, note.beats, note.key, note.track});
    }
    return {{"name", piece.name},
            {"bars", piece.bars},
            {"writtenMsPerBeat", piece.writtenMsPerBeat},
            {"notes", std::move(notes)}};
}

nlohmann::json ViewPresent::beatJson(const Lead::Beat& beat, double at) {
    return {{"fileBeat", beat.position.fileBeat},
            {"bar", beat.bar},
            {"beat", beat.beatInBar},
            {"msPerBeat", beat.msPerBeat},
            {"struck", beat.struck},
            {"predicted", beat.predicted},
            {"at", at}};
}

nlohmann::json ViewPresent::strikeJson(const Lead::Strike& strike, const Lead::Sticks& sticks,
                                       double at) {
    // Stick 2 reads index 1 and every other number index 0, so an odd number cannot index past the
    // pair; the message still carries the number as it came.
    const int stick = strike.stick == 2 ? 1 : 0;
    return {{"stick", strike.stick}, {"velocity", strike.velocity}, {"counted", strike.counted},
            {"x", sticks.x[stick]},  {"y", sticks.y[stick]},        {"at", at}};
}

nlohmann::json ViewPresent::sticksJson(const Lead::Sticks& sticks) {
    return {{"x", sticks.x}, {"y", sticks.y}, {"z", sticks.z}, {"down", sticks.down}};
}

nlohmann::json ViewPresent::loudnessJson(const Lead::Loudness& loudness) {
    return {{"dynamics", dynamicsName(loudness.dynamics)}, {"value", loudness.value}};
}

nlohmann::json ViewPresent::rigJson(const Lead::Rig& rig) {
    return {{"link", rig.link},
            {"linkPeers", rig.linkPeers},
            {"linkBpm", rig.linkBpm},
            {"clock", rig.clock},
            {"transport", rig.transport}};
}

std::string ViewPresent::apply(ViewEvent& event) {
    switch (event.kind) {
        case ViewEvent::Piece:
            piece.reset(event.piece);
            // The unique_ptr owns the piece from here on, so the event, which the server's loop
            // reuses, must not keep a second pointer to it.
            event.piece = nullptr;
            // Beats and strikes belong to the former piece; the sticks, state, loudness and rig
            // carry over.
            beats.clear();
            strikes.clear();
            break;
        case ViewEvent::Started:
            playing = true;
            break;
        case ViewEvent::Beat:
            beats.push_back(beatJson(event.beat, event.at));
            break;
        case ViewEvent::Stopped:
            playing = false;
            break;
        case ViewEvent::Strike:
            // The position comes from the last Sticks event and is fixed in the JSON, so later
            // movement does not shift a kept strike.
            strikes.push_back(strikeJson(event.strike, sticks, event.at));
            // The 25th strike drops the oldest; the newest stays at the back, where said looks for
            // it.
            if (strikes.size() > kStrikesKept) {
                strikes.pop_front();
            }
            break;
        case ViewEvent::Sticks:
            sticks = event.sticks;
            break;
        case ViewEvent::State:
            state = event.state;
            break;
        case ViewEvent::Loudness:
            loudness = event.loudness;
            break;
        case ViewEvent::Rig:
            rig = event.rig;
            break;
    }
    return said(event).dump();
}

// A beat and a strike are said as the present keeps them, so a page draws both the same way.
nlohmann::json ViewPresent::said(const ViewEvent& event) const {
    switch (event.kind) {
        case ViewEvent::Piece:
            // The event's own pointer is already null here, so the stored piece is read; a Piece
            // event has to bring one.
            return {{"type", "piece"}, {"piece", pieceJson(*piece)}};
        case ViewEvent::Started:
            return {{"type", "started"}, {"fileBeat", event.position.fileBeat}};
        case ViewEvent::Beat:
            return {{"type", "beat"}, {"beat", beats.back()}};
        case ViewEvent::Stopped:
            return {{"type", "stopped"}};
        case ViewEvent::Strike:
            return {{"type", "strike"}, {"strike", strikes.back()}};
        case ViewEvent::Sticks:
            return {{"type", "sticks"}, {"sticks", sticksJson(sticks)}};
        case ViewEvent::State:
            return {{"type", "state"}, {"state", Lead::stateName(state)}};
        case ViewEvent::Loudness:
            return {{"type", "loudness"}, {"loudness", loudnessJson(loudness)}};
        case ViewEvent::Rig:
            return {{"type", "rig"}, {"rig", rigJson(rig)}};
    }
    // A kind outside the cases gives a null value, sent as the text "null".
    return {};
}

std::string ViewPresent::snapshot() const {
    return nlohmann::json{{"type", "snapshot"},
                          {"piece", piece ? pieceJson(*piece) : nlohmann::json()},
                          {"beats", beats},
                          {"strikes", strikes},
                          {"playing", playing},
                          {"sticks", sticksJson(sticks)},
                          {"state", Lead::stateName(state)},
                          {"loudness", loudnessJson(loudness)},
                          {"rig", rigJson(rig)}}
        .dump();
}
