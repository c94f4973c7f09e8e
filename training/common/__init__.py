"""Shared pieces of the training code: dictionary v1, fonts, text sources."""
