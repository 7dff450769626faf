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
// A rider's form over one whole lap after the opening one: some laps pushed,
// some ridden off the pace, as riders do once the field has spread out, so
// that riders of a like pace close on each other and swap places over a
// race. A share in LAP_FORM_MIN..LAP_FORM_MAX, a pure function like
// section_form; exactly 1 for lap 0 (the opening lap).
constexpr double LAP_FORM_MIN = 0.955, LAP_FORM_MAX = 1.01;
double lap_form(int rider_number, int lap, int race);
// Now and then after the opening lap a rider loses its rhythm between two
// gates (a slide out of a turn, a poor landing) and rides that stretch at
// MISTAKE_FORM of its pace: the rider close behind gets by there. In a lap
// with MISTAKE_CHANCE, at one gate of the lap's `gates`; the gate's index
// within the lap, -1 when the lap is clean (always for lap 0). Pure, like
// section_form.
constexpr double MISTAKE_FORM = 0.8, MISTAKE_CHANCE = 0.65;
int lap_mistake_gate(int rider_number, int lap, int race, int gates);
// While a robot attacks a slower bike it has caught, its pace may exceed
// PACE_MAX by this share (it brakes later and carries more speed).
// After the opening lap it presses harder.
constexpr double ATTACK_PACE = 1.025, LATER_ATTACK_PACE = 1.04;
