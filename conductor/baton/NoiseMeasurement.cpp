/*
 * Samples the link's buf registers one per call and prints how far each strays from its mean. A
 * request sent at the end of one step is read at the start of the next, so the steps need time
 * between them for the answer to arrive. A run takes 20 x 16 = 320 steps.
 */
#include "conductor/baton/NoiseMeasurement.h"

#include <cstdlib>
#include <iostream>

#include "conductor/baton/BatonLink.h"

namespace {

constexpr int kUsableLimit = 2048;  // larger readings are glitches, not noise

void restart(NoiseMeasurement& noise) {
    for (int j = 0; j < NoiseMeasurement::kRegisters; ++j) {
        noise.means[j] = 0;
        noise.deviations[j] = 0;
    }
    noise.frame = 0;
    noise.index = 0;
}

void takeSample(BatonLink& link, NoiseMeasurement& noise) {
    const std::int32_t value = link.bufValue(noise.index);
    if (value == -1) {
        std::cout << "buf error,ii= " << noise.index << " \n";
    } else if (value >= 0 && value < kUsableLimit) {
        noise.samples[noise.frame][noise.index] = value;
    }
}

// Frame 0 is left out: its first sample answers a request that an earlier run may have made.
void printDeviations(NoiseMeasurement& noise) {
    constexpr int kCounted = NoiseMeasurement::kFrames - 1;
    std::cout << "buffnoise= ";
    for (int j = 0; j < NoiseMeasurement::kRegisters; ++j) {
        std::int32_t sum = 0;
        for (int f = 1; f < NoiseMeasurement::kFrames; ++f) {
            sum += noise.samples[f][j];
        }
        // Integer division drops the fraction here and in the deviation, so a total spread of 18
        // over 19 frames prints as 0 and one of 30 as 1.
        noise.means[j] = sum / kCounted;
        std::int32_t spread = 0;
        for (int f = 1; f < NoiseMeasurement::kFrames; ++f) {
            spread += std::abs(noise.samples[f][j] - noise.means[j]);
        }
        noise.deviations[j] = spread / kCounted;
        std::cout << noise.deviations[j] << ' ';
    }
    std::cout << std::endl;
}

}  // namespace

void noiseMeasurementStep(BatonLink& link, NoiseMeasurement& noise) {
    // A request made in the middle of a run also lands here and starts again from frame 0.
    if (noise.state == NoiseMeasurement::Requested) {
        noise.state = NoiseMeasurement::Running;
        restart(noise);
    }
    takeSample(link, noise);
    if (++noise.index >= NoiseMeasurement::kRegisters) {
        noise.index = 0;
        ++noise.frame;
    }
    if (noise.frame >= NoiseMeasurement::kFrames) {
        printDeviations(noise);
        // This also zeroes the means and deviations, so after a run the results remain only in the
        // printed line.
        restart(noise);
        noise.state = NoiseMeasurement::Idle;
    }
    // The index has already advanced, so this asks for the register that the next step will store.
    link.send(0xA0, 15, noise.index, 0);
    link.send(0xAF, 0, 0, 0);
}
