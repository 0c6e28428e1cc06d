// SVG pictures of one case, drawn from what the brute-force methods keep (not from our programs' algorithms):
// plain text, well-formed XML, the same in a browser and in librsvg. Each returns the whole document.
#pragma once
#include <string>
#include <vector>

#include "exitorder_brute.h"
#include "exitorder_case.h"
#include "linestrike_brute.h"
#include "linestrike_case.h"
#include "sweeptour_case.h"
#include "sweeptour_walk.h"

// Picture size in pixels, the same for every picture (width and height attributes of the root).
constexpr int PICTURE_WIDTH = 960;
constexpr int PICTURE_HEIGHT = 720;

// Largest cases drawn; explain refuses larger ones.
constexpr size_t EXITORDER_PICTURE_ITEMS = 50;
constexpr size_t LINESTRIKE_PICTURE_ITEMS = 100;  // rectangles and lines together
constexpr size_t SWEEPTOUR_PICTURE_POINTS = 104;

// Space-time diagram: the segment 0..L across, time downward, each item's path (id "item-I", I 1-based in
// input order) turning where it meets another, each departure marked with its label (id "departure-D", D its
// rank), the K-th highlighted; a legend and axes in the input's own coordinates.
std::string exitorder_picture(const ExitorderCase& c, const ExitorderRun& run);

// The rectangles outlined (id "rect-R"), numbered, weight shown, each coloured by the line that removed it;
// the lines across the picture (id "line-J"), numbered in input order, dashed when they removed nothing.
std::string linestrike_picture(const LinestrikeCase& c, const std::vector<LineStrike>& strikes);

// The points on a horizontal axis to scale (id "point-P"), the walk as a path going down in time (id "walk"),
// each first arrival marked with its time.
std::string sweeptour_picture(const SweeptourCase& c, const SweeptourWalk& walk);
