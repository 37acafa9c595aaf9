#include "engine/math/quaternion.h"

#include <ostream>

namespace ironshift {

namespace {

// Below this cos(pitch), about what float quaternions resolve, the pitch is
// taken as exactly +-90 degrees and the roll folded into yaw; the rotation
// that comes back differs by about this many radians.
constexpr double kGimbalCos = 1e-6;

Vector3 AnyPerpendicular(Vector3 v) {
  const Vector3 helper = std::fabs(v.x) < 0.9f ? Vector3::right() : Vector3::up();
  return Vector3::Cross(v, helper).normalized();
}

float WrapDegrees(float degrees) { return Mathf::Repeat(degrees, 360.0f); }

// Half the arc between unit quaternions on the 4D sphere, taking b on a's
// side. atan2 of the chord lengths is exact near zero (and exactly zero for
// equal inputs), where acos of the dot product is not.
float HalfArc(Quaternion a, Quaternion b) {
  const float sign = Quaternion::Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  const float dx = a.x - sign * b.x, dy = a.y - sign * b.y, dz = a.z - sign * b.z, dw = a.w - sign * b.w;
  const float sx = a.x + sign * b.x, sy = a.y + sign * b.y, sz = a.z + sign * b.z, sw = a.w + sign * b.w;
  return std::atan2(std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw),
                    std::sqrt(sx * sx + sy * sy + sz * sz + sw * sw));
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
  const float halfX = x * Mathf::Deg2Rad * 0.5f;
  const float halfY = y * Mathf::Deg2Rad * 0.5f;
  const float halfZ = z * Mathf::Deg2Rad * 0.5f;
  const float sx = std::sin(halfX), cx = std::cos(halfX);
  const float sy = std::sin(halfY), cy = std::cos(halfY);
  const float sz = std::sin(halfZ), cz = std::cos(halfZ);
  // AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward), expanded.
  return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
          cy * cx * cz + sy * sx * sz};
}

Vector3 Quaternion::eulerAngles() const {
  // In double: near +-90 pitch yaw and roll come from small differences of
  // products that float would round away.
  const double qx = x, qy = y, qz = z, qw = w;
  const double lengthSquared = qx * qx + qy * qy + qz * qz + qw * qw;
  if (lengthSquared == 0.0) return Vector3::zero();
  const double s = 2.0 / lengthSquared;
  // Rotation-matrix entries (row, column) of Ry * Rx * Rz, which read back the angles.
  const double m00 = 1.0 - s * (qy * qy + qz * qz);
  const double m02 = s * (qx * qz + qy * qw);
  const double m10 = s * (qx * qy + qz * qw);
  const double m11 = 1.0 - s * (qx * qx + qz * qz);
  const double m12 = s * (qy * qz - qx * qw);
  const double m20 = s * (qx * qz - qy * qw);
  const double m22 = 1.0 - s * (qx * qx + qy * qy);

  // atan2 rather than asin(-m12), which loses its precision near +-90.
  const double cosPitch = std::sqrt(m10 * m10 + m11 * m11);
  const double pitch = std::atan2(-m12, cosPitch);
  double yaw;
  double roll;
  if (cosPitch > kGimbalCos) {
    yaw = std::atan2(m02, m22);
    roll = std::atan2(m10, m11);
  } else {
    yaw = std::atan2(-m20, m00);
    roll = 0.0;
  }
  constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
  return {WrapDegrees(static_cast<float>(pitch * kToDegrees)), WrapDegrees(static_cast<float>(yaw * kToDegrees)),
          WrapDegrees(static_cast<float>(roll * kToDegrees))};
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
  const Vector3 unitAxis = axis.normalized();
  if (unitAxis == Vector3::zero()) return identity();
  const float half = angle * Mathf::Deg2Rad * 0.5f;
  const float s = std::sin(half);
  return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(half)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  const Quaternion q = normalized();
  const Vector3 v(q.x, q.y, q.z);
  const float sinHalf = v.magnitude();
  if (sinHalf < 1e-7f) {
    angle = 0.0f;
    axis = Vector3::right();
    return;
  }
  angle = 2.0f * std::atan2(sinHalf, q.w) * Mathf::Rad2Deg;
  axis = v / sinHalf;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 f = forward.normalized();
  if (f == Vector3::zero()) return identity();
  Vector3 r = Vector3::Cross(up.normalized(), f);
  const float rightLength = r.magnitude();
  if (rightLength < 1e-6f) return FromToRotation(Vector3::forward(), f);
  r /= rightLength;
  return FromAxes(r, Vector3::Cross(f, r), f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  const Vector3 a = from.normalized();
  const Vector3 b = to.normalized();
  if (a == Vector3::zero() || b == Vector3::zero()) return identity();
  const float d = Vector3::Dot(a, b);
  if (d < -0.999999f) {
    // Opposite: half a turn about any axis perpendicular to both.
    const Vector3 axis = AnyPerpendicular(a);
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  const Vector3 c = Vector3::Cross(a, b);
  return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::FromAxes(Vector3 right, Vector3 up, Vector3 forward) {
  // The matrix with these columns, converted along its largest diagonal term
  // so the square root never sees a value near zero.
  const float m00 = right.x, m01 = up.x, m02 = forward.x;
  const float m10 = right.y, m11 = up.y, m12 = forward.y;
  const float m20 = right.z, m21 = up.z, m22 = forward.z;
  const float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Normalize(q);
}

Quaternion Quaternion::Inverse(Quaternion q) {
  const float lengthSquared = Dot(q, q);
  if (lengthSquared == 0.0f) return identity();
  const float k = 1.0f / lengthSquared;
  return {-q.x * k, -q.y * k, -q.z * k, q.w * k};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  return HalfArc(Normalize(a), Normalize(b)) * 4.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  a = Normalize(a);
  b = Normalize(b);
  // q and -q are the same turn; flipping a (not b) goes the short way and
  // still ends exactly on b.
  if (Dot(a, b) < 0.0f) a = {-a.x, -a.y, -a.z, -a.w};
  const float theta = 2.0f * HalfArc(a, b);
  const float sinTheta = std::sin(theta);
  float weightA = 1.0f - t;
  float weightB = t;
  if (sinTheta > 1e-6f) {
    weightA = std::sin((1.0f - t) * theta) / sinTheta;
    weightB = std::sin(t * theta) / sinTheta;
  }
  return Normalize({a.x * weightA + b.x * weightB, a.y * weightA + b.y * weightB, a.z * weightA + b.z * weightB,
                    a.w * weightA + b.w * weightB});
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  if (Dot(a, b) < 0.0f) a = {-a.x, -a.y, -a.z, -a.w};
  const float u = 1.0f - t;
  return Normalize({a.x * u + b.x * t, a.y * u + b.y * t, a.z * u + b.z * t, a.w * u + b.w * t});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  if (angle == 0.0f || angle <= maxDegreesDelta) return to;
  return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

Quaternion Quaternion::Normalize(Quaternion q) {
  const float length = std::sqrt(Dot(q, q));
  if (length < 1e-6f) return identity();
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

std::ostream& operator<<(std::ostream& out, const Quaternion& q) {
  return out << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

}  // namespace ironshift
