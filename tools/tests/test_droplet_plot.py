"""droplet-plot on a real short run of the one-step example, with a history table in
the programs' format (a heat-up then d^2-law fixture of known K)."""

import json
import os
import re
import unittest

from tool_helpers import burning_rate_fit, history_rows
from plot_fixture import FIGURES, K_BUILT_IN, PlotRun
import history_fixture


class DropletPlot(PlotRun):
    def test_every_figure_and_the_burning_rate(self):
        folder = self.copy_run("full")
        done = self.plot(folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        self.assert_figures(folder, FIGURES)
        with open(os.path.join(folder, "plots", "summary.json")) as handle:
            summary = json.load(handle)
        self.assertEqual(summary["figures"], list(FIGURES))
        # K on the figure against an independent least-squares fit of the history
        # table over the window the figure names
        rows = history_rows(os.path.join(folder, "history.dat"))
        t = [row[0] for row in rows]
        s = [row[3] for row in rows]
        start, end = summary["fit_window_s"]
        k_independent = burning_rate_fit(t, s, 2 * rows[0][2], start, end)
        printed = float(re.match(r"K = ([0-9.]+) mm", summary["K_label"]).group(1))
        self.assertEqual(printed, float(f"{k_independent:.4g}"))
        self.assertAlmostEqual(summary["K_mm2_per_s"] / k_independent, 1.0, delta=1e-9)
        self.assertAlmostEqual(printed, K_BUILT_IN * 1e6, delta=0.01)
        self.assertIn(f"K = {printed:.4g} mm^2/s", done.stdout)
        self.assertIn("ignition time: 0.", done.stdout)
        self.assertIn("peak temperature: 2500 K", done.stdout)

    def test_a_well_mixed_history_gets_the_liquid_figure(self):
        folder = self.copy_run("well-mixed")
        history_fixture.write_well_mixed_history(os.path.join(folder, "history.dat"), self.rows)
        done = self.plot(folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assert_figures(folder, FIGURES + ("liquid.png",))
        # and only such a history: the lumped one has no liquid columns
        folder = self.copy_run("lumped")
        self.assertEqual(self.plot(folder).returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(folder, "plots", "liquid.png")))

    def test_without_history_the_profiles_are_drawn(self):
        folder = self.copy_run("no-history")
        os.remove(os.path.join(folder, "history.dat"))
        done = self.plot(folder, "--species", "O2,N2", "--out", os.path.join(folder, "plots"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assert_figures(folder, FIGURES[:2])
        self.assertFalse(os.path.exists(os.path.join(folder, "plots", "diameter_squared.png")))
        self.assertIn("no history.dat", done.stdout)
        self.assertIn("K: unknown (no history.dat)", done.stdout)

if __name__ == "__main__":
    unittest.main()
