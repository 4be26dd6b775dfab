// Prints x[k+1] = x[k] * (x[k] - 1) / x[k-1] from two seeds, one value per line.
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

constexpr double kDefaultSeed = 1.99;

void printUsage(const char* programName) {
    std::cout << "Usage: " << programName << " repetitions x[0] x[-1]\n"
              << "   Suggested values: \n"
              << "      x[0]  = 1.99\n"
              << "      x[-1] = 1.99\n"
              << "\n";
}

double seedArgument(int argc, char** argv, int position) {
    return argc > position ? std::strtod(argv[position], nullptr) : kDefaultSeed;
}

// The product and quotient are held in the widest format there is, so that only the stored
// value is rounded to a double.
double nextValue(double x, double previous) {
    const long double product = (static_cast<long double>(x) - 1.0L) * x;
    const long double quotient = product / previous;
    return static_cast<double>(quotient);
}

// One value and its line. A value that is not a number is written with its sign, as the C
// library of Linux writes it, so that every system prints the same bytes ("-nan" where
// Windows' would print "nan").
void printValue(double value) {
    if (std::isnan(value)) {
        std::cout << (std::signbit(value) ? "-nan" : "nan") << '\n';
    } else {
        std::cout << value << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage(argc > 0 ? argv[0] : "");
        return 1;
    }
    const long repetitions = std::strtol(argv[1], nullptr, 10);
    double x = seedArgument(argc, argv, 2);
    double previous = seedArgument(argc, argv, 3);

    printValue(previous);
    for (long k = 0; k < repetitions; ++k) {
        printValue(x);
        const double next = nextValue(x, previous);
        previous = x;
        x = next;
    }
    return 0;
}
