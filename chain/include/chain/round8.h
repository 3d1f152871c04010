// Rounding of reported amounts to 8 decimal places.
#ifndef CHAIN_ROUND8_H_
#define CHAIN_ROUND8_H_

namespace chain {

// Rounds `x` to 8 digits after the decimal point by correct decimal rounding
// of the exact value that the double holds (not of a shorter rendering of
// it), an exact tie going to the even eighth digit, and returns the double
// nearest to that decimal number. Infinities and NaN come back unchanged; a
// zero result keeps the sign of `x` (-3e-17 gives -0.0). Never fails.
double round8(double x);

}  // namespace chain

#endif  // CHAIN_ROUND8_H_
