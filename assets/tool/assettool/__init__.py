"""Builds the game's asset tree (pictures, atlases, particles, font, sounds) from assets/."""
