function test_octave_package ()
  % pkg install of the package tarball into a temporary prefix, with
  % package lists of its own so the user's stay untouched; then pkg load,
  % one call of each function and its help. The pkg settings last only for
  % this Octave session, which ends with the test.
  tarball = getenv ('REGIONFUSE_OCTAVE_PKG');
  if ! rf_check (sprintf ('the package tarball %s exists', tarball), exist (tarball, 'file') == 2)
    return;
  end
  drop_plugins_from_path ();

  root = tempname ();
  mkdir (root);
  unwind_protect
    pkg ('prefix', fullfile (root, 'share'), fullfile (root, 'lib'));
    pkg ('local_list', fullfile (root, 'octave_packages'));
    pkg ('global_list', fullfile (root, 'global_packages'));
    pkg ('install', '-local', tarball);
    pkg ('load', 'regionfuse');
    installed = pkg ('list', 'regionfuse');
    rf_check ('pkg list shows regionfuse', numel (installed) == 1);
    if numel (installed) == 1
      rf_check ('the installed package lies in the temporary prefix', ...
                strncmp (installed{1}.dir, root, numel (root)));
      exercise_plugins ('installed package', installed{1}.dir);
      pkg ('unload', 'regionfuse');
      rf_check ('pkg unload takes the functions off the path', isempty (which ('scatterAdd')));
    end
  unwind_protect_cleanup
    confirm_recursive_rmdir (false, 'local');
    rmdir (root, 's');
  end_unwind_protect
end
