/*
 * Builds, converts and blends rotations, and builds and applies 4x4 matrices, without any state
 * kept between calls. Rotations pass through a row-major 3x3 array where axes are easier to read:
 * ToMatrix feeds EulerAngles and TRS, and FromMatrix finishes LookRotation. ToMatrix expects a
 * unit quaternion, so its callers normalize first. The 4x4 matrices are column-major and multiply
 * column vectors, so in a product the right-hand factor acts first.
 */
#include "engine/math/math.h"

namespace sg {

namespace {
// Row-major 3x3 rotation matrix of a unit quaternion.
void ToMatrix(Quaternion q, float r[3][3]) {
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r[0][0] = 1 - 2 * (yy + zz); r[0][1] = 2 * (xy - wz);     r[0][2] = 2 * (xz + wy);
  r[1][0] = 2 * (xy + wz);     r[1][1] = 1 - 2 * (xx + zz); r[1][2] = 2 * (yz - wx);
  r[2][0] = 2 * (xz - wy);     r[2][1] = 2 * (yz + wx);     r[2][2] = 1 - 2 * (xx + yy);
}

// Each branch takes the root for a component that is large enough and divides the others by it,
// which avoids dividing by something near zero. A half turn about y has diagonal -1, 1, -1 and
// trace -1, so the third branch runs: s = 4, y = 1, w = 0.
Quaternion FromMatrix(const float r[3][3]) {
  float trace = r[0][0] + r[1][1] + r[2][2];
  Quaternion q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q.w = 0.25f * s;
    q.x = (r[2][1] - r[1][2]) / s;
    q.y = (r[0][2] - r[2][0]) / s;
    q.z = (r[1][0] - r[0][1]) / s;
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    float s = std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]) * 2;
    q.w = (r[2][1] - r[1][2]) / s;
    q.x = 0.25f * s;
    q.y = (r[0][1] + r[1][0]) / s;
    q.z = (r[0][2] + r[2][0]) / s;
  } else if (r[1][1] > r[2][2]) {
    float s = std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]) * 2;
    q.w = (r[0][2] - r[2][0]) / s;
    q.x = (r[0][1] + r[1][0]) / s;
    q.y = 0.25f * s;
    q.z = (r[1][2] + r[2][1]) / s;
  } else {
    float s = std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]) * 2;
    q.w = (r[1][0] - r[0][1]) / s;
    q.x = (r[0][2] + r[2][0]) / s;
    q.y = (r[1][2] + r[2][1]) / s;
    q.z = 0.25f * s;
  }
  return q.normalized();
}

float Wrap360(float deg) {
  float d = std::fmod(deg, 360.0f);
  // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270.
  if (d < 0) d += 360.0f;
  // A tiny negative such as -1e-6 plus 360 rounds to exactly 360 in float; this brings it back to
  // 0.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}
}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.normalized();
  // normalized() returns zero for an axis too short to have a direction, and no turn is the result
  // then.
  if (n.sqrMagnitude() == 0) return identity();
  float h = degrees * Mathf::Deg2Rad * 0.5f;
  // A quaternion holds half the angle: 90 degrees about up gives y and w of about 0.707 each.
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) * AngleAxis(zDeg, Vector3::forward());
}

Vector3 Quaternion::EulerAngles() const {
  float r[3][3];
  ToMatrix(normalized(), r);
  // R = Ry(b) Rx(a) Rz(c): r[1][2] = -sin(a), r[0][2] = sin(b)cos(a), r[2][2] = cos(b)cos(a),
  // r[1][0] = cos(a)sin(c), r[1][1] = cos(a)cos(c).
  float sa = Mathf::Clamp(-r[1][2], -1.0f, 1.0f);
  // asin covers only -90 to 90 degrees, so a steeper x comes back as an equal rotation with other
  // angles: Euler(100, 0, 0) reads as about (80, 180, 180).
  float a = std::asin(sa);
  float b, c;
  // Close to x = 90 or 270 degrees cos(a) nears zero, and both atan2 calls would work on rounding
  // noise.
  if (std::fabs(sa) < 0.9999f) {
    b = std::atan2(r[0][2], r[2][2]);
    c = std::atan2(r[1][0], r[1][1]);
  } else {
    // Gimbal lock: fold the z turn into y.
    b = std::atan2(-r[2][0], r[0][0]);
    // With x at 90 only y minus z matters, so (90, 50, 20) reads back as about (90, 30, 0).
    c = 0;
  }
  return {Wrap360(a * Mathf::Rad2Deg), Wrap360(b * Mathf::Rad2Deg), Wrap360(c * Mathf::Rad2Deg)};
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 f = from.normalized(), t = to.normalized();
  float d = Vector3::Dot(f, t);
  if (d >= 1.0f - 1e-6f) return identity();
  // For opposite directions the cross product vanishes and gives no axis, so a perpendicular one
  // is made from right, or from up when f itself lies along x.
  if (d <= -1.0f + 1e-6f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), f);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), f);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(f, t);
  // The cross product has length sin(angle) and w is 1 + cos(angle), which is the half-angle
  // quaternion times a common factor that normalizing removes. From right to up: (0, 0, 1, 1)
  // becomes 90 degrees about z. A zero input also lands here and yields identity.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0) return identity();
  Vector3 r = Vector3::Cross(up, f).normalized();
  if (r.sqrMagnitude() == 0) {
    // forward parallel to up: any right axis will do
    return FromToRotation(Vector3::forward(), f);
  }
  // Recomputed from f and r, so `up` is only a hint and need not be perpendicular to forward.
  Vector3 u = Vector3::Cross(f, r);
  // The columns are where right, up and forward end up after the rotation.
  float m[3][3] = {{r.x, u.x, f.x}, {r.y, u.y, f.y}, {r.z, u.z, f.z}};
  return FromMatrix(m);
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  // q and -q are the same rotation; flipping one sign makes the blend take the shorter way round.
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .normalized();
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float d = Dot(a, b);
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Below about 1.8 degrees between the quaternions (3.6 degrees of rotation) sin(theta) gets too
  // small to divide by, and a normalized straight blend is practically the same.
  if (d > 0.9995f) return LerpUnclamped(a, b, t);
  float theta = std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

// The absolute value treats q and -q as equal, so the result lies between 0 and 180.
float Quaternion::Angle(Quaternion a, Quaternion b) {
  float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
  // acos is very coarse near 1, so rotations less than about 0.16 degrees apart count as equal.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  float angle = Angle(from, to);
  // Avoids dividing by zero below, and snaps to the exact target once Angle sees no difference.
  if (angle == 0.0f) return to;
  // 90 degrees apart with a step of 30 gives t = 1/3; the min stops it from overshooting.
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
  float r[3][3];
  ToMatrix(q.normalized(), r);
  Matrix4x4 o;
  for (int c = 0; c < 3; ++c) {
    float sc = c == 0 ? s.x : (c == 1 ? s.y : s.z);
    // Copies row-major r into column-major m. Scaling whole columns means the scale acts before
    // the rotation, along the object's own axes.
    for (int row = 0; row < 3; ++row) o.m[c][row] = r[row][c] * sc;
    o.m[c][3] = 0;
  }
  o.m[3][0] = t.x; o.m[3][1] = t.y; o.m[3][2] = t.z; o.m[3][3] = 1;
  return o;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float n, float f) {
  // Left-handed view space (+z into the screen) to GL clip space.
  float t = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
  Matrix4x4 o;
  o.m[0][0] = t / aspect;
  o.m[1][1] = t;
  o.m[2][2] = (f + n) / (f - n);
  // Clip w becomes view z, so the later divide shrinks distant things. With n = 1 and f = 3, z = 1
  // gives (2 - 3) / 1 = -1 and z = 3 gives (6 - 3) / 3 = 1.
  o.m[2][3] = 1.0f;
  o.m[3][2] = -2.0f * f * n / (f - n);
  // A new matrix starts as identity, so this 1 has to be cleared.
  o.m[3][3] = 0.0f;
  return o;
}

Matrix4x4 Matrix4x4::Ortho(float l, float r, float b, float t, float n, float f) {
  Matrix4x4 o;
  // With l = 0 and r = 800, x = 0 maps to -1 and x = 800 to 1. The bottom row stays that of
  // identity, so w remains 1.
  o.m[0][0] = 2.0f / (r - l);
  o.m[1][1] = 2.0f / (t - b);
  o.m[2][2] = 2.0f / (f - n);
  o.m[3][0] = -(r + l) / (r - l);
  o.m[3][1] = -(t + b) / (t - b);
  o.m[3][2] = -(f + n) / (f - n);
  return o;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 res;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      // Column c of the result is this matrix applied to column c of o.
      for (int k = 0; k < 4; ++k) s += m[k][r] * o.m[c][k];
      res.m[c][r] = s;
    }
  return res;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
          m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
  // A point with w = 0 has no finite projection; it is returned undivided.
  float w = r.w != 0 ? r.w : 1.0f;
  return {r.x / w, r.y / w, r.z / w};
}

// Skips the divide, which fits matrices whose last row is 0, 0, 0, 1, such as those from TRS.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
  return {r.x, r.y, r.z};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  // w = 0 leaves out the translation; rotation and scale still apply.
  Vector4 r = *this * Vector4{v.x, v.y, v.z, 0};
  return {r.x, r.y, r.z};
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 o;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) o.m[c][r] = m[r][c];
  return o;
}

Matrix4x4 Matrix4x4::inverse() const {
  // Cofactor expansion on the flat column-major array.
  const float* a = data();
  float inv[16];
  // These are the signed 3x3 cofactors, already stored transposed, so dividing by the determinant
  // is all that remains.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4x4 o;
  // A singular matrix, such as a TRS with one scale of 0, yields identity.
  if (det == 0) return o;
  float id = 1.0f / det;
  float* out = &o.m[0][0];
  for (int i = 0; i < 16; ++i) out[i] = inv[i] * id;
  return o;
}

}  // namespace sg
