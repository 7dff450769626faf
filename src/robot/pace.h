// A robot's pace: the share of its lines' speeds it rides at, from what its
// bike can do (power out of corners for its mass, so a peaky 125 two-stroke
// and a 250 four-stroke differ on the straights and out of corners) and from its rider
// (the personality's temper, and a small fixed trait per rider number).
//
// Pure functions of the bike record and the personality index; the result is
// in PACE_MIN..PACE_MAX and never random, so reruns stay identical.
#pragma once

struct bike;
struct bike_spec;

constexpr double PACE_MIN = 0.90, PACE_MAX = 1.0;

// Mean engine power (torque times engine speed, any fixed unit) from half the
// change-up rpm up to it, per slug of the whole bike and rider; 0 without a
// torque table or mass.
double bike_power_to_mass(const bike_spec &spec, double total_mass);
// The bike's share: 1 for the strongest bike of the roster, less for weaker.
double bike_pace(double power_to_mass);
// The rider's share: personality (an eager "brom" rides closest to the
// limit) and a fixed trait from the rider number, within a few percent.
double rider_pace(int personality, int rider_number);
// Both for this bike and robot personality, clamped to PACE_MIN..PACE_MAX.
double robot_pace(const bike *b, int personality);

// A rider's form through one section of one race: a share of its pace in
// FORM_MIN..FORM_MAX, a pure function of the three numbers (the race's gate
// drop tick stands for the race), so that neighbours on the track gain and
// lose on each other over a lap, as riders do, and reruns stay identical.
constexpr double FORM_MIN = 0.975, FORM_MAX = 1.02;
double section_form(int rider_number, int section, int race);
// While a robot attacks a slower bike it has caught, its pace may exceed
// PACE_MAX by this share (it brakes later and carries more speed).
// After the opening lap it presses harder.
constexpr double ATTACK_PACE = 1.025, LATER_ATTACK_PACE = 1.04;
