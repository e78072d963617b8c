#pragma once

// Conversions of doubles to int that saturate at the int range and give 0
// for NaN, for callers that must never meet undefined behaviour.

// Truncation toward zero.
int truncateToInt(double x);
// Rounding toward minus infinity.
int floorToInt(double x);
