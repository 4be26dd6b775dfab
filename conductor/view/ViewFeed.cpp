/*
 * Packs each call from the player into a time-stamped event and queues it for the view's thread.
 * The queue allows one pushing and one taking thread at a time. A piece travels as a raw pointer,
 * deleted by whoever ends up with the event: the taker, push when the queue is full, or the
 * destructor.
 */
#include "conductor/view/ViewFeed.h"

// Acts as the queue's taker, so the view's thread must have stopped taking by then. Deleting the
// null piece of other events does nothing.
ViewFeed::~ViewFeed() {
    ViewEvent left;
    while (take(left)) {
        delete left.piece;
    }
}

void ViewFeed::push(ViewEvent event) {
    event.at = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin)
                   .count();
    if (!queue.push(event)) {
        delete event.piece;
        droppedCount.fetch_add(1, std::memory_order_relaxed);
    }
}

bool ViewFeed::take(ViewEvent& event) {
    return queue.pop(event);
}

// The member pointer picks the one field this kind fills; the others keep their defaults.
template <typename T>
void ViewFeed::push(ViewEvent::Kind kind, T ViewEvent::*field, const T& value) {
    ViewEvent event;
    event.kind = kind;
    event.*field = value;
    push(event);
}

void ViewFeed::started(const Position& at) {
    push(ViewEvent::Started, &ViewEvent::position, at);
}

void ViewFeed::beat(const Beat& beat) {
    push(ViewEvent::Beat, &ViewEvent::beat, beat);
}

void ViewFeed::stopped() {
    ViewEvent event;
    event.kind = ViewEvent::Stopped;
    push(event);
}

// The one event that allocates: a score's start, where a few milliseconds are no beat's.
void ViewFeed::pieceStarted(const std::string& name, const ScoreOutline& outline) {
    auto* piece = new ViewPiece{name, outline.bars(), {}, outline.notes()};
    // The last beat's entry is 0, as no beat follows it.
    for (int beat = 0; beat < outline.beatCount(); ++beat) {
        piece->writtenMsPerBeat.push_back(outline.writtenMsPerBeat(beat));
    }
    push(ViewEvent::Piece, &ViewEvent::piece, piece);
}

void ViewFeed::strike(const Strike& strike) {
    push(ViewEvent::Strike, &ViewEvent::strike, strike);
}

void ViewFeed::sticks(const Sticks& sticks) {
    push(ViewEvent::Sticks, &ViewEvent::sticks, sticks);
}

void ViewFeed::playerState(PlayerState state) {
    push(ViewEvent::State, &ViewEvent::state, state);
}

void ViewFeed::loudness(const Loudness& loudness) {
    push(ViewEvent::Loudness, &ViewEvent::loudness, loudness);
}

void ViewFeed::rig(const Rig& rig) {
    push(ViewEvent::Rig, &ViewEvent::rig, rig);
}
