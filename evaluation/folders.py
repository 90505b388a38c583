"""Where a run of make evaluate writes: a folder of its own, named by the
date, the time and the commit, and a `latest` link to the last one."""

import datetime
import os
import subprocess


def run_folder(root, now=None, commit=None, dirty=False):
    """A new folder for this run under ROOT, named by date, time and commit
    (2026-12-19-0950-ddbb44b, -dirty when the worktree has changes, -2, -3
    when the name is taken), and ROOT/latest linked to it."""
    now = now or datetime.datetime.now(datetime.timezone.utc)
    name = '%s-%s%s' % (now.strftime('%Y-%m-%d-%H%M'), commit or 'nocommit', '-dirty' if dirty else '')
    folder, k = os.path.join(root, name), 1
    while os.path.exists(folder):
        k += 1
        folder = os.path.join(root, '%s-%d' % (name, k))
    os.makedirs(folder)
    latest = os.path.join(root, 'latest')
    if os.path.islink(latest) or not os.path.exists(latest):
        if os.path.islink(latest):
            os.remove(latest)
        os.symlink(os.path.basename(folder), latest)
    return folder


def git_commit(root):
    """(short commit, whether the worktree has changes), or (None, False)
    outside git."""
    try:
        commit = subprocess.run(['git', '-C', root, 'rev-parse', '--short', 'HEAD'],
                                capture_output=True, text=True, check=True).stdout.strip()
        status = subprocess.run(['git', '-C', root, 'status', '--porcelain', '--untracked-files=no'],
                                capture_output=True, text=True, check=True).stdout
        return commit, bool(status.strip())
    except (OSError, subprocess.CalledProcessError):
        return None, False
