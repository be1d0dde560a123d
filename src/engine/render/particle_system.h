// A small CPU particle emitter simulated in game time (scaled delta), drawn
// by the GL renderer as additive camera-facing quads in one instanced draw.
// Its random draws come from its own generator so effects never shift the
// game's seeded sequence.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/renderer.h"

namespace sg {

enum class EParticleShape { Cone, Sphere };
enum class EParticleSpace { World, Local };

struct Particle {
  Vector3 position;  // in the simulation space
  Vector3 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 1;
  Color color = Color::white();
};

struct ParticleBurst {
  float time = 0;
  int count = 10;
};

class ParticleSystem : public Renderer {
 public:
  float duration = 5.0f;
  bool looping = true;
  bool playOnAwake = true;
  float startDelay = 0;
  float startLifetime = 1.0f;
  float startSpeed = 5.0f;
  float startSize = 1.0f;
  Color startColor = Color::white();
  Color endColor{1, 1, 1, 0};  // the colour reached at the end of life (fades out by default)
  float endSize = -1;          // negative: keeps startSize
  float gravityModifier = 0;
  float emissionRate = 10;  // particles per second while playing
  std::vector<ParticleBurst> bursts;
  EParticleShape shape = EParticleShape::Cone;
  float shapeAngle = 25;  // cone half-angle, degrees
  float shapeRadius = 0.5f;
  EParticleSpace simulationSpace = EParticleSpace::World;
  int maxParticles = 500;
  uint32_t seed = 1;

  void Play();
  // Stops emitting; live particles finish their lives unless `clear`.
  void Stop(bool clear = false);
  void Clear();
  // Emits `count` particles at once (even when stopped).
  void Emit(int count);
  // Advances the simulation by `dt` seconds (Update calls it with the game's delta).
  void Simulate(float dt);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  // Playing, or still showing particles.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  float time() const { return time_; }
  const std::vector<Particle>& particles() const { return particles_; }
  // World position of a particle (for drawing).
  Vector3 WorldPosition(const Particle& p) const;

  void Awake() override;
  void Update() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  float Random01();
  void Spawn();
  std::vector<Particle> particles_;
  float time_ = 0;
  float emitAccumulator_ = 0;
  size_t nextBurst_ = 0;
  bool playing_ = false;
  bool emitting_ = false;
  uint32_t rng_ = 1;
};

}  // namespace sg
