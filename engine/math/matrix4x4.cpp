/*
 * Builds, inverts, takes apart and prints column-major 4x4 matrices. Most builders start from the
 * identity and overwrite the entries they need, while LookAt goes through TRS, which in turn
 * starts from Rotate. inverse and determinant share one set of 2x2 minors computed in double.
 * rotation and lossyScale use the same mirror test and both put the flip on x, so their results
 * must be changed together to stay consistent.
 */
#include "engine/math/matrix4x4.h"

#include <ostream>

namespace ironshift {

namespace {

Vector3 ColumnXYZ(const Matrix4x4& matrix, int col) {
  return {matrix.m[col * 4], matrix.m[col * 4 + 1], matrix.m[col * 4 + 2]};
}

Vector3 AnyPerpendicular(Vector3 v) {
  // Expects a unit v. Right is used unless v lies close to the x axis; then |v.y| is at most about
  // 0.44, so up is far from parallel and the cross product cannot vanish.
  const Vector3 helper = std::fabs(v.x) < 0.9f ? Vector3::right() : Vector3::up();
  return Vector3::Cross(v, helper).normalized();
}

// The 2x2 minors of the top two rows (s) and the bottom two rows (c), in
// double so near-singular projection matrices keep their precision.
struct Minors {
  double s0, s1, s2, s3, s4, s5;
  double c0, c1, c2, c3, c4, c5;
  double determinant;
};

// Widening happens before any multiplication, so the products in the minors are formed in double.
double At(const Matrix4x4& matrix, int row, int col) { return static_cast<double>(matrix.m[col * 4 + row]); }

Minors ComputeMinors(const Matrix4x4& matrix) {
  auto a = [&matrix](int row, int col) { return At(matrix, row, col); };
  Minors n{};
  // An s and a c with the same number use the same pair of columns: 0 is columns 0 and 1, 1 is 0
  // and 2, 2 is 0 and 3, 3 is 1 and 2, 4 is 1 and 3, 5 is 2 and 3.
  n.s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  n.s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  n.s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  n.s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  n.s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  n.s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  n.c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  n.c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  n.c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  n.c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  n.c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  n.c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  // Each s is multiplied by the c of the two columns it leaves out, hence the indices adding up to
  // 5.
  n.determinant = n.s0 * n.c5 - n.s1 * n.c4 + n.s2 * n.c3 + n.s3 * n.c2 - n.s4 * n.c1 + n.s5 * n.c0;
  return n;
}

}  // namespace

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  Matrix4x4 r = Rotate(rotation);
  for (int row = 0; row < 3; ++row) {
    // Scaling the columns equals Rotate * Scale without a full product. Scaling rows instead would
    // apply the scale after the rotation.
    r.m[row] *= scale.x;
    r.m[4 + row] *= scale.y;
    r.m[8 + row] *= scale.z;
  }
  r.m[12] = position.x;
  r.m[13] = position.y;
  r.m[14] = position.z;
  return r;
}

Matrix4x4 Matrix4x4::Translate(Vector3 v) {
  Matrix4x4 r;
  r.m[12] = v.x;
  r.m[13] = v.y;
  r.m[14] = v.z;
  return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
  const float lengthSquared = Quaternion::Dot(q, q);
  // Dividing by the squared length lets q be non-unit without a square root: (0, 0, 2, 2) gives s
  // 0.25 and a quarter turn about z. A zero quaternion gives s 0 and so the identity.
  const float s = lengthSquared > 0.0f ? 2.0f / lengthSquared : 0.0f;
  const float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
  const float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
  const float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
  Matrix4x4 r;
  r.m[0] = 1.0f - (yy + zz);
  r.m[1] = xy + wz;
  r.m[2] = xz - wy;
  r.m[4] = xy - wz;
  r.m[5] = 1.0f - (xx + zz);
  r.m[6] = yz + wx;
  r.m[8] = xz + wy;
  r.m[9] = yz - wx;
  r.m[10] = 1.0f - (xx + yy);
  return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 v) {
  Matrix4x4 r;
  r.m[0] = v.x;
  r.m[5] = v.y;
  r.m[10] = v.z;
  return r;
}


Matrix4x4 Matrix4x4::inverse() const {
  const Minors n = ComputeMinors(*this);
  // Only an exact zero counts as singular, so a tiny determinant is still inverted. NaN or
  // infinite entries that spoil the determinant also end up here.
  if (n.determinant == 0.0 || !std::isfinite(n.determinant)) return zero();
  auto a = [this](int row, int col) { return At(*this, row, col); };
  // The adjugate, row by row, from the cofactor expansion over the minors.
  const double b[4][4] = {
      {a(1, 1) * n.c5 - a(1, 2) * n.c4 + a(1, 3) * n.c3, -a(0, 1) * n.c5 + a(0, 2) * n.c4 - a(0, 3) * n.c3,
       a(3, 1) * n.s5 - a(3, 2) * n.s4 + a(3, 3) * n.s3, -a(2, 1) * n.s5 + a(2, 2) * n.s4 - a(2, 3) * n.s3},
      {-a(1, 0) * n.c5 + a(1, 2) * n.c2 - a(1, 3) * n.c1, a(0, 0) * n.c5 - a(0, 2) * n.c2 + a(0, 3) * n.c1,
       -a(3, 0) * n.s5 + a(3, 2) * n.s2 - a(3, 3) * n.s1, a(2, 0) * n.s5 - a(2, 2) * n.s2 + a(2, 3) * n.s1},
      {a(1, 0) * n.c4 - a(1, 1) * n.c2 + a(1, 3) * n.c0, -a(0, 0) * n.c4 + a(0, 1) * n.c2 - a(0, 3) * n.c0,
       a(3, 0) * n.s4 - a(3, 1) * n.s2 + a(3, 3) * n.s0, -a(2, 0) * n.s4 + a(2, 1) * n.s2 - a(2, 3) * n.s0},
      {-a(1, 0) * n.c3 + a(1, 1) * n.c1 - a(1, 2) * n.c0, a(0, 0) * n.c3 - a(0, 1) * n.c1 + a(0, 2) * n.c0,
       -a(3, 0) * n.s3 + a(3, 1) * n.s1 - a(3, 2) * n.s0, a(2, 0) * n.s3 - a(2, 1) * n.s1 + a(2, 2) * n.s0},
  };
  const double k = 1.0 / n.determinant;
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) r.m[col * 4 + row] = static_cast<float>(b[row][col] * k);
  }
  return r;
}

float Matrix4x4::determinant() const { return static_cast<float>(ComputeMinors(*this).determinant); }

Vector3 Matrix4x4::lossyScale() const {
  const Vector3 c0 = ColumnXYZ(*this, 0), c1 = ColumnXYZ(*this, 1), c2 = ColumnXYZ(*this, 2);
  // The triple product is the determinant of the upper 3x3 part, negative when it mirrors. Which
  // axis was flipped cannot be recovered: a scale of (1, -1, 1) reads back as (-1, 1, 1), and
  // rotation() makes up the difference with a half turn about z.
  const float mirrored = Vector3::Dot(c0, Vector3::Cross(c1, c2)) < 0.0f ? -1.0f : 1.0f;
  return {mirrored * c0.magnitude(), c1.magnitude(), c2.magnitude()};
}

Quaternion Matrix4x4::rotation() const {
  Vector3 c0 = ColumnXYZ(*this, 0);
  const Vector3 c1 = ColumnXYZ(*this, 1), c2 = ColumnXYZ(*this, 2);
  if (Vector3::Dot(c0, Vector3::Cross(c1, c2)) < 0.0f) c0 = -c0;
  // Forward is kept as is, up is made perpendicular to it; a zero-scaled
  // axis is rebuilt from the other two.
  Vector3 forward = c2.normalized();
  // The order of the operands matters: x cross y gives +z, and the reverse would turn the result
  // around.
  if (forward == Vector3::zero()) forward = Vector3::Cross(c0, c1).normalized();
  if (forward == Vector3::zero()) return Quaternion::identity();
  // Subtracting the part of c1 that lies along forward removes any skew between the two.
  Vector3 up = (c1 - forward * Vector3::Dot(c1, forward)).normalized();
  if (up == Vector3::zero()) up = Vector3::Cross(forward, c0).normalized();
  // Only forward is known at this point, so the roll about it is arbitrary.
  if (up == Vector3::zero()) up = AnyPerpendicular(forward);
  // Right is derived from the other two axes rather than taken from c0, so FromAxes receives
  // perpendicular unit axes.
  return Quaternion::FromAxes(Vector3::Cross(up, forward), up, forward);
}

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
  const float focal = 1.0f / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
  const float depth = zFar - zNear;
  // Starting from zero keeps m[15] at 0; the identity's 1 there would make w equal z + 1.
  Matrix4x4 r = zero();
  r.m[0] = focal / aspect;
  r.m[5] = focal;
  // z_clip = A z + B with w_clip = z, so depth is -1 at zNear and +1 at zFar.
  r.m[10] = (zFar + zNear) / depth;
  // With zNear 1 and zFar 3, A is 2 and B is -3: z 1 gives -1 / 1 = -1 and z 3 gives 3 / 3 = 1.
  // The two planes must differ, or depth is zero.
  r.m[14] = -2.0f * zFar * zNear / depth;
  r.m[11] = 1.0f;
  return r;
}

// Each axis is scaled by 2 over its extent and then shifted to centre on 0. With left 0 and right
// 800, x 0 maps to -1 and x 800 to 1. Opposite bounds must differ.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 r;
  r.m[0] = 2.0f / (right - left);
  r.m[5] = 2.0f / (top - bottom);
  r.m[10] = 2.0f / (zFar - zNear);
  r.m[12] = -(right + left) / (right - left);
  r.m[13] = -(top + bottom) / (top - bottom);
  r.m[14] = -(zFar + zNear) / (zFar - zNear);
  return r;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
  // If to - from normalises to zero, LookRotation returns the identity and the result only
  // translates.
  return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

// Prints row by row although storage runs by column, so a translation shows up in the last printed
// column.
std::ostream& operator<<(std::ostream& out, const Matrix4x4& matrix) {
  for (int row = 0; row < 4; ++row) {
    out << (row == 0 ? "[" : " ");
    for (int col = 0; col < 4; ++col) out << matrix.m[col * 4 + row] << (col < 3 ? ", " : "");
    out << (row < 3 ? "\n" : "]");
  }
  return out;
}

}  // namespace ironshift
