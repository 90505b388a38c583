function test_segmentation_checks ()
  % segment_video, segmentation_defaults and the hierarchy file from Octave:
  % what is refused before any work, with an error that names what is
  % wrong, and the parameters from the library's table.
  [p, about] = segmentation_defaults ();
  names = fieldnames (p);
  rf_check ('defaults: one field per parameter, upper case', ...
            numel (names) == numel (about) && isequal (names, {about.name}') ...
            && all (cellfun (@(n) strcmp (n, upper (n)), names)));
  rf_check ('defaults: SUPERVOXEL_SCALE, REGIONS, BINS are there', ...
            all (isfield (p, {'SUPERVOXEL_SCALE', 'REGIONS', 'BINS', 'WINDOW', 'OVERLAP'})));
  rf_check ('defaults: each value is the default ABOUT gives', isequal (struct2cell (p), {about.default}'));
  bins = about(strcmp ({about.name}, 'BINS'));
  rf_check ('defaults: BINS is an integer in [2, 64]', strcmp (bins.kind, 'integer') && strcmp (bins.range, '[2, 64]'));

  good = 0.5 * ones (4, 5, 3, 2);
  with = @(varargin) struct (varargin{:});
  cases = {
    % label, video, parameters, identifier suffix, message pattern
    'int16 video', int16(good), [], 'badVideo', '^segment_video: VIDEO must be double or single in \[0, 1\], or uint8, not 4 x 5 x 3 x 2 int16$'
    'logical video', good > 0, [], 'badVideo', 'not 4 x 5 x 3 x 2 logical$'
    'complex video', complex(good, 1), [], 'badVideo', 'VIDEO must be real and full'
    'two channels', good(:, :, 1:2, :), [], 'badVideo', '^segment_video: VIDEO must be height x width x 3 x frames \(RGB\), not 4 x 5 x 2 x 2 double$'
    'a matrix', zeros(4, 5), [], 'badVideo', 'not 4 x 5 double$'
    'five dimensions', zeros(4, 5, 3, 2, 2), [], 'badVideo', 'not 4 x 5 x 3 x 2 x 2 double$'
    'no frames', zeros(4, 5, 3, 0), [], 'badVideo', '^segment_video: the video has no frames$'
    'no rows', zeros(0, 5, 3, 2), [], 'badVideo', '^segment_video: the frames are empty \(0 x 5 pixels\)'
    'no columns', zeros(4, 0, 3, 2, 'uint8'), [], 'badVideo', '^segment_video: the frames are empty \(4 x 0 pixels\)'
    'NaN colour', setfield_at(good, {3, 2, 1, 2}, NaN), [], 'badVideo', '^segment_video: the video has a NaN colour at frame 2 of 2, row 3 of 4, column 2 of 5$'
    'colour above 1', single(good + 1), [], 'badVideo', 'must lie in \[0, 1\], not 1\.5 at frame 1 of 2, row 1 of 4, column 1 of 5$'
    'colour below 0', good - 1, [], 'badVideo', 'not -0\.5 at frame 1'
    'unknown field', good, with('SCALE', 1), 'unknownParameter', '^segment_video: P\.SCALE is not a parameter \(segmentation_defaults\(\) lists them\)$'
    'lower-case field', good, with('bins', 8), 'unknownParameter', '^segment_video: P\.bins is not a parameter'
    'a string value', good, with('BINS', '8'), 'badParameter', '^segment_video: P\.BINS must be one real number, not 1 x 1 char$'
    'a logical value', good, with('SMOOTHING', true), 'badParameter', 'P\.SMOOTHING must be one real number, not 1 x 1 logical$'
    'two values', good, with('BINS', [8 9]), 'badParameter', 'P\.BINS must be one real number, not 1 x 2 double$'
    'an empty value', good, with('REGIONS', []), 'badParameter', 'P\.REGIONS must be one real number, not 0 x 0 double$'
    'a fraction', good, with('BINS', 8.5), 'badParameter', '^segment_video: P\.BINS must be a whole number, not 8\.5$'
    'NaN', good, with('SUPERVOXEL_SCALE', NaN), 'badParameter', '^segment_video: P\.SUPERVOXEL_SCALE must be a number, not NaN$'
    'below the range', good, with('BINS', int8(1)), 'badParameter', '^segment_video: P\.BINS must lie in \[2, 64\], not 1$'
    'above the range', good, with('MAX_WEIGHT', 1.5), 'badParameter', '^segment_video: P\.MAX_WEIGHT must lie in \(0, 1\], not 1\.5$'
    'an open end', good, with('SUPERVOXEL_SCALE', 0), 'badParameter', 'P\.SUPERVOXEL_SCALE must lie in \(0, 10\], not 0$'
    'P not a struct', good, 3, 'badParameters', '^segment_video: P must be a 1 x 1 struct of parameters'
    'P a struct array', good, struct('BINS', {8, 9}), 'badParameters', 'not 1 x 2 struct$'
    'a bad parameter before bad frames', zeros(4, 5, 3, 0), with('BINS', 1), 'badParameter', 'P\.BINS must lie'
  };
  for k = 1:rows (cases)
    [label, video, q, suffix, pattern] = cases{k, :};
    rf_refused (['segment_video: ' label], @() segment_video (video, q), ...
                ['regionfuse:segment_video:' suffix], pattern);
  end
  rf_refused ('segment_video: PROGRESS not a function', @() segment_video (good, [], 3), ...
              'regionfuse:segment_video:badArgument', 'PROGRESS must be a function handle, not 1 x 1 double$');

  % Files
  folder = tempname ();
  mkdir (folder);
  confirm_recursive_rmdir (false, 'local');
  cleanup = onCleanup (@() rmdir (folder, 's'));
  missing = fullfile (folder, 'missing.h5');
  rf_refused ('load_hierarchy: a missing file', @() load_hierarchy (missing), 'regionfuse:load_hierarchy:badFile', ...
              ['^load_hierarchy: cannot open hierarchy file ' regexptranslate('escape', missing) ': No such file or directory$']);
  text = fullfile (folder, 'text.h5');
  fid = fopen (text, 'w');
  fputs (fid, "not a hierarchy\n");
  fclose (fid);
  rf_refused ('load_hierarchy: a text file', @() load_hierarchy (text), 'regionfuse:load_hierarchy:badFile', ...
              ['^load_hierarchy: hierarchy file ' regexptranslate('escape', text) ' is not an HDF5 file$']);
  % Octave's own HDF5 file: HDF5, but not a hierarchy.
  foreign = fullfile (folder, 'foreign.h5');
  x = 1;
  save ('-hdf5', foreign, 'x');
  rf_refused ('load_hierarchy: a foreign HDF5 file', @() load_hierarchy (foreign), ...
              'regionfuse:load_hierarchy:badFile', 'foreign\.h5 is not a regionfuse hierarchy \(no format attribute\)$');
  rf_refused ('load_hierarchy: PATH not a string', @() load_hierarchy (3), ...
              'regionfuse:load_hierarchy:badArgument', '^load_hierarchy: PATH must be a string$');
  rf_refused ('save_hierarchy: not a result', @() save_hierarchy (struct ('levels', 1), fullfile (folder, 'x.h5')), ...
              'regionfuse:save_hierarchy:badResult', '^save_hierarchy: R has no field supervoxels');
  r.supervoxels = uint32 (cat (3, [1 1 2; 3 3 2], [1 4 2; 3 4 2]));
  r.region_of = uint32 ([1 1 1; 2 2 1; 3 1 1; 4 4 1]);
  r.times = struct ('stage', {'features', 'levels'}, 'seconds', {0.5, 1.25});
  r.parameters = struct ('BINS', 12);
  bad = r;
  bad.region_of(2, 2) = 7;
  rf_refused ('save_hierarchy: an id out of range', @() save_hierarchy (bad, fullfile (folder, 'x.h5')), ...
              'regionfuse:save_hierarchy:badResult', '^save_hierarchy: R\.region_of holds 7, not a supervoxel from 1 to 4$');
  bad = r;
  bad.parameters.BINS = 99;
  rf_refused ('save_hierarchy: a parameter out of range', @() save_hierarchy (bad, fullfile (folder, 'x.h5')), ...
              'regionfuse:save_hierarchy:badParameter', 'P\.BINS must lie in \[2, 64\], not 99$');
  rf_refused ('save_hierarchy: into a missing folder', @() save_hierarchy (r, fullfile (folder, 'no', 'x.h5')), ...
              'regionfuse:save_hierarchy:badFile', 'cannot write hierarchy file .*x\.h5: cannot create a file in its folder$');

  % A hierarchy of Octave's making, saved and read by Octave's own load:
  % the datasets of the docs, their dimensions reversed.
  file = fullfile (folder, 'octave.h5');
  save_hierarchy (r, file);
  raw = load (file);
  rf_check ('file: /supervoxels read by load, dimensions reversed', ...
            isequal (raw.supervoxels, permute (r.supervoxels, [2 1 3])));
  rf_check ('file: /levels read by load is region_of', isequal (raw.levels, r.region_of));
  rf_check ('file: /counts', isequal (raw.counts(:)', uint32 ([4 3 1])));
  rf_check ('file: /times', isequal (raw.times.seconds(:)', [0.5 1.25]) ...
            && isequal (cellstr (raw.times.stage), {'features'; 'levels'}));
  listing = dir (folder);
  rf_check ('file: no temporary file left', isequal (sort ({listing(! [listing.isdir]).name}), ...
                                                      {'foreign.h5', 'octave.h5', 'text.h5'}));
end

function a = setfield_at (a, position, value)
  a(position{:}) = value;
end
