#pragma once

struct Matrix3x3;

// Maps (x, y) through the matrix: its linear part, its translation column
// when translate is set, and the projective division when its last row is
// not (0, 0, 1). Points move with translation, vectors without.
void applyMatrix(const Matrix3x3& matrix, double& x, double& y, bool translate);
