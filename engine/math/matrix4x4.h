#pragma once

#include <iosfwd>
#include <stdexcept>

#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace ironshift {

// Column-major: m[col * 4 + row], so the array uploads to OpenGL as is.
// Matrices act on column vectors: (a * b) * p applies b first.
//
// Camera convention: view space is left-handed like the world (x right,
// y up, +z in front of the camera). Perspective and Ortho map it to OpenGL
// clip space with depth -1 at the near plane and +1 at the far plane. A
// renderer draws with
//   clip = projection * LookAt(eye, target, up).inverse() * model * point
// (or the camera transform's world matrix, without scale, in place of
// LookAt). Neither step mirrors anything, so a triangle's winding as the
// camera sees it is its winding on screen; the default glDepthRange and a
// GL_LESS depth test apply.
struct Matrix4x4 {
  // Defaults to the identity rather than zero: a fresh transform leaves points where they are.
  float m[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

  static constexpr Matrix4x4 identity() { return {}; }
  static constexpr Matrix4x4 zero() {
    Matrix4x4 r;
    for (float& v : r.m) v = 0.0f;
    return r;
  }

  constexpr float Get(int row, int col) const { return m[Index(row, col)]; }
  constexpr void Set(int row, int col, float value) { m[Index(row, col)] = value; }
  constexpr Vector4 GetColumn(int i) const {
    const int base = Index(0, i);
    return {m[base], m[base + 1], m[base + 2], m[base + 3]};
  }
  constexpr Vector4 GetRow(int i) const {
    const int base = Index(i, 0);
    return {m[base], m[base + 4], m[base + 8], m[base + 12]};
  }
  constexpr void SetColumn(int i, Vector4 v) {
    for (int row = 0; row < 4; ++row) Set(row, i, v[row]);
  }
  constexpr void SetRow(int i, Vector4 v) {
    for (int col = 0; col < 4; ++col) Set(i, col, v[col]);
  }
  constexpr Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

  // A point is scaled, then rotated, then moved: p -> position + rotation * Scale(scale, p).
  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  static Matrix4x4 Translate(Vector3 v);
  static Matrix4x4 Rotate(Quaternion q);
  static Matrix4x4 Scale(Vector3 v);

  // The zero matrix when this one is singular.
  Matrix4x4 inverse() const;
  constexpr Matrix4x4 transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) r.m[row * 4 + col] = m[col * 4 + row];
    }
    return r;
  }
  float determinant() const;

  // Full 4x4 transform with the projective divide by w.
  Vector3 MultiplyPoint(Vector3 p) const {
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return {x / w, y / w, z / w};
  }
  // Affine transform: ignores the bottom row, for TRS matrices.
  constexpr Vector3 MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  // Rotation and scale only, for directions.
  constexpr Vector3 MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
  }

  // Read back from a TRS matrix. Skew is dropped; a mirroring matrix reports
  // a negative x scale.
  Quaternion rotation() const;
  Vector3 lossyScale() const;

  // Vertical field of view in degrees; see the camera convention above.
  static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  // The world matrix of a camera at from looking at to (not a view matrix:
  // invert it for that).
  static Matrix4x4 LookAt(Vector3 from, Vector3 to, Vector3 up);

 private:
  static constexpr int Index(int row, int col) {
    if (row < 0 || row > 3 || col < 0 || col > 3) throw std::out_of_range("Matrix4x4 index out of range");
    return col * 4 + row;
  }
};

constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r = Matrix4x4::zero();
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
      r.m[col * 4 + row] = sum;
    }
  }
  return r;
}

constexpr Vector4 operator*(const Matrix4x4& a, Vector4 v) {
  return {a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z + a.m[12] * v.w,
          a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z + a.m[13] * v.w,
          a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z + a.m[14] * v.w,
          a.m[3] * v.x + a.m[7] * v.y + a.m[11] * v.z + a.m[15] * v.w};
}

constexpr bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 16; ++i) {
    if (a.m[i] != b.m[i]) return false;
  }
  return true;
}
constexpr bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }

std::ostream& operator<<(std::ostream& out, const Matrix4x4& matrix);

}  // namespace ironshift
