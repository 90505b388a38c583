function test_build_mex ()
  % build_mex.m from the source tree into a temporary folder: all five
  % build, each runs from there and its help sits beside it.
  source = getenv ('REGIONFUSE_SOURCE_DIR');
  out = tempname ();
  addpath (source);
  unwind_protect
    drop_plugins_from_path ();
    [built, failed] = build_mex (out);
    rf_same ('build_mex builds all five', sort (built), sort (rf_plugins ()));
    rf_check ('build_mex reports no failure', isempty (failed));
    exercise_plugins ('build_mex', out);
  unwind_protect_cleanup
    confirm_recursive_rmdir (false, 'local');
    if exist (out, 'dir')
      rmdir (out, 's');
    end
  end_unwind_protect
end
