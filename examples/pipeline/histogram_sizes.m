function sizes = histogram_sizes(p)
% HISTOGRAM_SIZES  Bins of each histogram that voxel_histogram_bins counts,
%   in its order: L*, a*, b*, then flow and texture when they are on. A
%   motion or texture histogram has one bin for "still" or "flat" and one
%   per direction for each of two strengths.
sizes = [p.BINS p.BINS p.BINS];
for directions = [p.FLOW_DIRECTIONS p.TEXTURE_DIRECTIONS]
  if directions > 0
    sizes(end + 1) = 1 + 2 * directions; %#ok<AGROW>
  end
end
end
