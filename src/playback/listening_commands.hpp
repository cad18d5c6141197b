#pragma once
// What the listening commands of a window know beyond its members.
class MainFrame;

// While the silence analysis runs: up to where the pauses found so far are
// settled (seconds; 0 when none are, or no analysis runs).
double settled_pauses_until(MainFrame* frame);
