#pragma once

#include <cstdlib>
#include <iostream>
#include <memory>

// Fixed-capacity circular buffer, used both as a queue (insert/extract) and as a history
// (element(i), i places back from the newest). Misuse ends the program: it can only come from
// a programming error, and no caller could go on sensibly.
template <typename T>
class RingBuffer {
  public:
    RingBuffer() = default;
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    void setSize(int n) {
        if (n < 0) {
            std::cerr << "Error: cannot have a negative buffer size: " << n << std::endl;
            std::exit(1);
        }
        storage.reset(n == 0 ? nullptr : new T[n]);
        capacity = n;
        reset();
    }

    void reset() {
        count = 0;
        writeIndex = capacity - 1;
        readIndex = writeIndex;
    }

    // Never refuses: a full ring overwrites its oldest slot, which the histories rely on. The
    // overwritten element is gone, so the count stays at the capacity and the reader moves past
    // it: extract only ever returns elements that are still held, oldest first.
    void insert(const T& value) {
        if (++writeIndex == capacity) {
            writeIndex = 0;
        }
        storage[writeIndex] = value;
        if (count == capacity) {
            readIndex = writeIndex;
        } else {
            ++count;
        }
    }

    T extract() {
        if (--count < 0) {
            std::cerr << "Error: no elements in buffer to extract." << std::endl;
            std::exit(1);
        }
        if (++readIndex == capacity) {
            readIndex = 0;
        }
        return storage[readIndex];
    }

    // A negative index counts back from the newest exactly like its positive twin.
    T& element(int index) {
        if (!storage) {
            std::cerr << "Error: buffer has no allocated space" << std::endl;
            std::exit(1);
        }
        // Widened so that the most negative index has a positive twin too.
        const long long back = index < 0 ? -static_cast<long long>(index) : index;
        if (back >= capacity) {
            std::cerr << "Error:   Invalid access: " << back << ", maximum is " << capacity - 1
                      << std::endl;
            std::exit(1);
        }
        int position = writeIndex - static_cast<int>(back);
        while (position < 0) {
            position += capacity;
        }
        return storage[position];
    }

    int getCount() const { return count; }
    int getSize() const { return capacity; }

  private:
    std::unique_ptr<T[]> storage;
    int capacity = 0;
    int writeIndex = -1;
    int readIndex = -1;
    int count = 0;
};
