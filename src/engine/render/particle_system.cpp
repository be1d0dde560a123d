/*
 * Emits, ages and moves particles on the CPU. Awake seeds the generator and may call Play, which
 * rewinds the emission clock; Update then passes the frame's delta to Simulate. Simulate first
 * ages and moves the living particles, then advances the clock and spawns through Emit, so a new
 * particle first moves in the following step. The playing flags are checked only between those two
 * halves, which lets particles live on after Stop. Reading and copying fields touch the settings,
 * not the live particles or the clock.
 */
#include "engine/render/particle_system.h"

#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"

namespace sg {

float ParticleSystem::Random01() {
  // xorshift32: cheap, and independent of the game's generator.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result stays in [0, 1) and cannot round up to 1.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Awake() {
  // A zero state would stay zero through every shift and xor, so a zero seed becomes 1.
  rng_ = seed ? seed : 1;
  particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  // Calling Play on a running system changes nothing; after Stop it starts again from the delay.
  if (playing_ && emitting_) return;
  playing_ = true;
  emitting_ = true;
  // A delay of 2 starts the clock at -2, and Simulate emits nothing while it is negative.
  time_ = -startDelay;
  emitAccumulator_ = 0;
  nextBurst_ = 0;
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  emitting_ = false;
  if (clear) Clear();
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Spawn() {
  // Requests over the limit are dropped, not queued, so no backlog bursts out once room appears.
  if (static_cast<int>(particles_.size()) >= maxParticles) return;
  Particle p;
  Vector3 dir, pos;
  if (shape == EParticleShape::Cone) {
    // Uniform over the cone's cap around local +z, starting on a disc of shapeRadius.
    float cosMax = std::cos(shapeAngle * Mathf::Deg2Rad);
    // Drawing the cosine evenly, rather than the angle, spreads directions evenly over the cap.
    // With a half-angle of 60 degrees cosMax is 0.5 and c falls in (0.5, 1].
    float c = 1.0f - Random01() * (1.0f - cosMax);
    float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    float a = Random01() * 2.0f * Mathf::PI;
    dir = {s * std::cos(a), s * std::sin(a), c};
    // The square root evens out the disc by area: a draw of 0.25 gives half the radius, which
    // encloses a quarter of the disc. Reusing the angle a makes particles lean outwards from where
    // they start.
    float r = shapeRadius * std::sqrt(Random01());
    pos = {r * std::cos(a), r * std::sin(a), 0};
  } else {
    float z = Random01() * 2.0f - 1.0f;
    float a = Random01() * 2.0f * Mathf::PI;
    float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    dir = {s * std::cos(a), s * std::sin(a), z};
    // The cube root does the same for volume: a draw of 0.125 gives half the radius, which
    // encloses an eighth of the ball.
    pos = dir * (shapeRadius * std::cbrt(Random01()));
  }
  // World-space particles are converted once, here, so moving the emitter later leaves them
  // behind. Local ones are converted by WorldPosition when read and follow it.
  if (simulationSpace == EParticleSpace::World && transform()) {
    pos = transform()->TransformPoint(pos);
    dir = transform()->TransformDirection(dir);
  }
  p.position = pos;
  p.velocity = dir * startSpeed;
  // The floor keeps age / lifetime in Simulate from dividing by zero.
  p.lifetime = std::max(1e-3f, startLifetime);
  p.size = startSize;
  p.color = startColor;
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  Vector3 gravity = Vector3{0, -9.81f, 0} * gravityModifier;
  // Gravity is given in world axes; turning it into local ones keeps particles falling down when
  // the emitter is rotated.
  if (simulationSpace == EParticleSpace::Local && transform())
    gravity = transform()->InverseTransformDirection(gravity);
  float sizeEnd = endSize < 0 ? startSize : endSize;
  // Age and move; dead ones are swapped out so the array stays packed.
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = particles_.back();
      particles_.pop_back();
      // The index stays put because the particle swapped in from the back has not been aged yet.
      continue;
    }
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    float t = p.age / p.lifetime;
    // Colour and size are recomputed from the current settings, so changing those also alters
    // living particles.
    p.color = Color::Lerp(startColor, endColor, t);
    p.size = Mathf::Lerp(startSize, sizeEnd, t);
    ++i;
  }
  if (!playing_ || !emitting_) return;
  float before = time_;
  time_ += dt;
  if (time_ < 0) return;
  // When a step crosses the end of the delay, only the part after zero emits: from -0.1 with dt
  // 0.25 the clock reaches 0.15 and 0.15 seconds count.
  float from = std::max(0.0f, before);
  // Emit up to the end of the cycle, wrapping for looping systems.
  while (true) {
    // One pass handles one cycle. With duration 5, going from 4.9 to 5.2 covers 4.9 to 5 first,
    // then wraps and covers 0 to 0.2 with the bursts rewound.
    float cycleEnd = std::min(time_, duration);
    // The cursor only moves forward, so bursts must be sorted by time; one later than duration
    // does not fire.
    while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= cycleEnd) {
      Emit(bursts[nextBurst_].count);
      ++nextBurst_;
    }
    emitAccumulator_ += std::max(0.0f, cycleEnd - from) * emissionRate;
    int n = static_cast<int>(emitAccumulator_);
    // The fraction is carried over. At 10 per second and steps of 0.016 each adds 0.16, so the
    // seventh reaches 1.12, emits one and keeps 0.12.
    emitAccumulator_ -= static_cast<float>(n);
    Emit(n);
    if (time_ < duration) break;
    if (!looping) {
      emitting_ = false;
      playing_ = false;
      break;
    }
    time_ -= duration;
    from = 0;
    nextBurst_ = 0;
    // With no duration the subtraction would never bring the clock below it, so the loop ends
    // after one pass.
    if (duration <= 0) break;
  }
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
  if (simulationSpace == EParticleSpace::World || !transform()) return p.position;
  return transform()->TransformPoint(p.position);
}

void ParticleSystem::ReadFields(FieldReader& r) {
  Renderer::ReadFields(r);
  r.Field("duration", duration);
  r.Field("looping", looping);
  r.Field("playOnAwake", playOnAwake);
  r.Field("startDelay", startDelay);
  r.Field("startLifetime", startLifetime);
  r.Field("startSpeed", startSpeed);
  r.Field("startSize", startSize);
  r.Field("startColor", startColor);
  r.Field("endColor", endColor);
  r.Field("endSize", endSize);
  r.Field("gravityModifier", gravityModifier);
  r.Field("emissionRate", emissionRate);
  r.Field("shape", shape, {{"Cone", EParticleShape::Cone}, {"Sphere", EParticleShape::Sphere}});
  r.Field("shapeAngle", shapeAngle);
  r.Field("shapeRadius", shapeRadius);
  r.Field("simulationSpace", simulationSpace, {{"World", EParticleSpace::World}, {"Local", EParticleSpace::Local}});
  r.Field("maxParticles", maxParticles);
  int s = static_cast<int>(seed);
  r.Field("seed", s);
  // The seed passes through a signed int, so -1 wraps to 4294967295.
  seed = static_cast<uint32_t>(s);
  r.Raw("bursts", [&](const nlohmann::json& j) {
    bursts.clear();
    for (auto& b : j) bursts.push_back({b.value("time", 0.0f), b.value("count", 10)});
    // Simulate relies on this order, whatever order the prefab lists.
    std::sort(bursts.begin(), bursts.end(), [](auto& a, auto& b) { return a.time < b.time; });
  });
}

void ParticleSystem::CopyFieldsFrom(const Component& other) {
  Renderer::CopyFieldsFrom(other);
  // The cast needs other to be a ParticleSystem. The generator state is not copied; Awake derives
  // it from seed.
  auto& o = static_cast<const ParticleSystem&>(other);
  duration = o.duration;
  looping = o.looping;
  playOnAwake = o.playOnAwake;
  startDelay = o.startDelay;
  startLifetime = o.startLifetime;
  startSpeed = o.startSpeed;
  startSize = o.startSize;
  startColor = o.startColor;
  endColor = o.endColor;
  endSize = o.endSize;
  gravityModifier = o.gravityModifier;
  emissionRate = o.emissionRate;
  bursts = o.bursts;
  shape = o.shape;
  shapeAngle = o.shapeAngle;
  shapeRadius = o.shapeRadius;
  simulationSpace = o.simulationSpace;
  maxParticles = o.maxParticles;
  seed = o.seed;
}

SG_REGISTER_COMPONENT(ParticleSystem);

}  // namespace sg
